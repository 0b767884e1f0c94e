// The print settings line reader under the fuzzer: any bytes as a
// settings file, read line by line.  A line read as set names a known
// property whose value the property takes, a string within its bound and
// without a line end; an unknown name is one the table lacks.

#include "mnhcline.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        end = end == std::string::npos ? bytes.size() : end + 1;
        const std::string line = bytes.substr(at, end - at);
        at = end;
        HcParsed out;
        int number = -1, type = -1;
        switch (mnhcline_read(line.c_str(), out)) {
        case HC_LINE_SET:
            if (out.number < 0 || out.number >= HC_NPROPERTIES || out.type != hardcopy_info[out.number].type)
                abort();
            if (out.type == HC_STRING &&
                (out.text.size() > 254 || out.text.find_first_of("\r\n") != std::string::npos ||
                 !mnprint_mn_check_hardcopy_property_value(out.number, out.text.c_str())))
                abort();
            if (out.type == HC_INTEGER && !mnprint_mn_check_hardcopy_property_value(out.number, &out.integer))
                abort();
            if (out.type == HC_REAL && !mnprint_mn_check_hardcopy_property_value(out.number, &out.real))
                abort();
            break;
        case HC_LINE_UNKNOWN: {
            const char *p = line.c_str() + strspn(line.c_str(), " \t");
            const std::string name(p, strcspn(p, " \t\r\n"));
            if (mnprint_mn_lookup_hardcopy_property(name.c_str(), &number, &type))
                abort();
            break;
        }
        default: break;
        }
    }
    return 0;
}
