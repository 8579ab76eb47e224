// One fuzz input for the structured-product definition loader: the bytes are written as a
// definition file read as YAML, as JSON and by content, and as a file that a fixed definition
// includes (textually from YAML, by "$include" from JSON). Fixed sibling files are there to be
// included by the bytes ("!include leg.yaml", "$include": "leg.json"). A definition or a refusal
// (std::runtime_error, or the library's Error from a date or day count) is expected; anything else
// (another exception, a crash, a hang, unbounded memory) is a finding.
#include "kez/core/Error.hpp"
#include "kez/structured/StructuredDerivativeProductDef.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

class DefinitionFuzzFolder {
public:
    DefinitionFuzzFolder() {
        m_path = std::filesystem::temp_directory_path() / ("kez_definition_fuzz_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path / "root");
        write("root/leg.yaml", "name: P\nstructure: {strikes: [K1], basis: Act365Fixed}\npayoff: {ExpiryDate: OPT PAYS 1}\n");
        write("root/leg.json", "{\"pricing_config\": {\"seed\": \"3\"}, \"name\": \"P\"}");
        write("root/include_text.yaml", "packages:\n  - !include input.yaml\n");
        write("root/include_member.json", "{\"packages\": [{\"$include\": \"input.json\"}]}");
        write("outside.yaml", "name: P\n");
    }
    ~DefinitionFuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    std::string write(const std::string& relative, const std::string& content) const {
        const std::filesystem::path file = m_path / relative;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            std::abort();
        }
        return file.string();
    }

private:
    std::filesystem::path m_path;
};

void definitionFuzzLoad(const std::string& path) {
    try {
        kez::StructuredDerivativeProductDef definition("P", path);
        // A loaded definition must be whole enough to copy.
        kez::PackageConfig copy = definition.getConfig();
        (void)copy;
    } catch (const std::runtime_error&) {
    } catch (const kez::Error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const DefinitionFuzzFolder folder;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    definitionFuzzLoad(folder.write("root/def.yaml", bytes));
    definitionFuzzLoad(folder.write("root/def.json", bytes));
    definitionFuzzLoad(folder.write("root/def", bytes));
    folder.write("root/input.yaml", bytes);
    definitionFuzzLoad(folder.write("root/include_text.yaml", "packages:\n  - !include input.yaml\n"));
    folder.write("root/input.json", bytes);
    definitionFuzzLoad(folder.write("root/include_member.json", "{\"packages\": [{\"$include\": \"input.json\"}]}"));
    return 0;
}
