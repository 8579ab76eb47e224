// Python classes of the market-data layer.
