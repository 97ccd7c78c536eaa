// Fuzzes the stored-settings file: any bytes on disk must either parse, or be set aside with
// one warning while the store starts empty. What parses must write back to a file that parses
// to the same values.
#include "platform/settings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unistd.h>

using namespace nl;
namespace fs = std::filesystem;

namespace {
using Map = std::map<std::string, Settings::Value, std::less<>>;

bool same(const Map& a, const Map& b) {
    if (a.size() != b.size()) return false;
    for (auto& [k, v] : a) {
        auto it = b.find(k);
        if (it == b.end() || it->second.index() != v.index()) return false;
        if (auto* f = std::get_if<float>(&v)) {
            if (*f != std::get<float>(it->second)) return false;
        } else if (v != it->second) {
            return false;
        }
    }
    return true;
}

const std::string& dir() {
    static const std::string d = [] {
        char tmpl[] = "/tmp/nightlatch-fuzz-settings-XXXXXX";
        return std::string(::mkdtemp(tmpl));
    }();
    return d;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Map values;
    std::string error;
    const bool ok = Settings::parse(text, values, error);
    if (ok) {
        const std::string again = Settings::serialise(values);
        Map back;
        if (!Settings::parse(again, back, error)) std::abort();  // we wrote a file we cannot read
        if (!same(values, back)) std::abort();
    } else if (error.empty()) {
        std::abort();  // refused without saying why
    }

    // The same bytes as the file on disk.
    std::error_code ec;
    fs::remove_all(dir(), ec);
    fs::create_directories(dir(), ec);
    {
        std::ofstream out(dir() + "/settings.json", std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    {
        Settings s(dir());
        if (ok != s.warning().empty()) std::abort();
        if (!ok && (!s.values().empty() || !fs::exists(dir() + "/settings.json.damaged"))) std::abort();
        if (ok && !same(s.values(), values)) std::abort();
        s.setInt("fuzz", 1);
        if (!s.save()) std::abort();
    }
    Settings reread(dir());
    if (!reread.warning().empty() || reread.getInt("fuzz") != 1) std::abort();
    return 0;
}
