// One-line repr() and to_dict() for the plain result records the risk layer hands to Python. One
// generic Python helper reads a record's fields (its SWIG attributes, in declaration order) and
// adds the names of its integer codes; each record class only attaches it below.

%pythoncode %{
# The integer code fields of the records and where their names come from: a name function of the
# module, or the prefix of the module's constants (kez.UnitCode_CCY is 0).
_kez_record_code_fields = {
    "metric_": ("metric_name", "getMetricName", None),
    "metric": ("metric_name", "getMetricName", None),
    "unit_code": ("unit_name", None, "UnitCode_"),
    "provenance": ("provenance_name", None, "MetricProvenance_"),
    "product_type": ("product_type_name", "getProductTypeName", None),
}
_kez_record_constant_names = {}


def _kez_record_code_name(field, code):
    key, function, prefix = _kez_record_code_fields[field]
    if function is not None:
        return globals()[function](code)
    names = _kez_record_constant_names.get(prefix)
    if names is None:
        names = {}
        for constant, number in sorted(globals().items()):
            if constant.startswith(prefix) and isinstance(number, int):
                names.setdefault(number, constant[len(prefix):])
        _kez_record_constant_names[prefix] = names
    return names.get(code, "UNKNOWN")


def _kez_record_fields(cls):
    """The record's fields: the SWIG attributes of the class and its bases, in declaration order."""
    seen = []
    for klass in reversed(cls.__mro__):
        for name, attribute in vars(klass).items():
            if isinstance(attribute, property) and name != "thisown" and not name.startswith("_") \
                    and name not in seen:
                seen.append(name)
    return seen


def _kez_record_plain(value):
    if hasattr(value, "to_dict") and not isinstance(value, dict):
        return value.to_dict()
    if hasattr(value, "keys") and hasattr(value, "__getitem__") and not isinstance(value, (str, bytes)):
        return {key: _kez_record_plain(value[key]) for key in value.keys()}
    if hasattr(value, "__iter__") and hasattr(value, "__len__") and not isinstance(value, (str, bytes, dict)):
        return [_kez_record_plain(item) for item in value]
    return value


def _kez_record_dict(record):
    out = {}
    fields = _kez_record_fields(type(record))
    for name in fields:
        value = _kez_record_plain(getattr(record, name))
        out[name] = value
        if name in _kez_record_code_fields and isinstance(value, int) and not isinstance(value, bool):
            key = _kez_record_code_fields[name][0]
            if key not in fields:
                out[key] = _kez_record_code_name(name, value)
        if name == "bucket_spec":
            out["bucket"] = value.get("bucket_value", "")
    return out


def _kez_record_text(value):
    if hasattr(value, "thisown") and not hasattr(value, "to_dict"):
        return "<kez.%s>" % type(value).__name__
    if isinstance(value, float):
        return "%.10g" % value
    if isinstance(value, str):
        return repr(value if len(value) <= 60 else value[:57] + "...")
    return repr(value)


# The headline of a metric record: name, value, unit, bucket, currency and provenance.
_kez_record_headline = ("metric_name", "value", "unit_name", "bucket", "currency", "provenance_name")


def _kez_record_repr(record):
    fields = _kez_record_dict(record)
    if all(key in fields for key in _kez_record_headline):
        parts = ["%s=%s" % (key, _kez_record_text(fields[key])) for key in _kez_record_headline]
        if fields.get("provenance_detail"):
            parts.append("provenance_detail=%s" % _kez_record_text(fields["provenance_detail"]))
    else:
        # Other records: every field that holds something, nested records and tables included.
        parts = ["%s=%s" % (key, _kez_record_text(value)) for key, value in fields.items()
                 if value not in ("", None, {}, [])]
    return ("<kez.%s %s>" % (type(record).__name__, " ".join(parts))).replace("\n", "\\n")
%}

%define KEZ_RECORD_VIEWS(TYPE)
%extend TYPE {
%pythoncode %{
    def __repr__(self):
        return _kez_record_repr(self)

    def to_dict(self):
        """to_dict() -> dict: the record's fields by name (plain values: nested records as dicts,
        tables as dicts and lists), with the name of each integer code beside it (unit_name after
        unit_code, provenance_name after provenance, metric_name after a metric code, product_type_name
        after a product type) and, for a record with a bucket, its label as 'bucket'.
        pandas.DataFrame([r.to_dict() for r in records]) makes a table of a list of records."""
        return _kez_record_dict(self)
%}
}
%enddef

KEZ_RECORD_VIEWS(kez::metrics::MetricResult)
KEZ_RECORD_VIEWS(kez::metrics::BucketSpec)
KEZ_RECORD_VIEWS(kez::metrics::BumpSpec)
KEZ_RECORD_VIEWS(kez::metrics::KRDResult)
KEZ_RECORD_VIEWS(kez::metrics::TenorSet)
KEZ_RECORD_VIEWS(kez::metrics::CashFlow)
KEZ_RECORD_VIEWS(kez::metrics::CashflowScheduleRow)
KEZ_RECORD_VIEWS(kez::metrics::CdsScheduleRow)
KEZ_RECORD_VIEWS(kez::metrics::SimplifiedAttributionResult)
KEZ_RECORD_VIEWS(kez::metrics::OptionGreeks)
KEZ_RECORD_VIEWS(kez::metrics::OptionPreviousState)
KEZ_RECORD_VIEWS(kez::metrics::MaturityBucket)
KEZ_RECORD_VIEWS(kez::metrics::ConcentrationResult)
KEZ_RECORD_VIEWS(kez::MTradeHistoricalVaRResult)
KEZ_RECORD_VIEWS(kez::metrics::TradeState)
KEZ_RECORD_VIEWS(kez::metrics::AssetMultiDimensionalInfo)
KEZ_RECORD_VIEWS(kez::metrics::FxLinearHorizonAnchor)
