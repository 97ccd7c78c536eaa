// `nightlatch lint` for the services' own files: animation sets, clip tables, cutscenes,
// quality levels and the build config.
#include "engine/scene_loader.h"
#include "engine/services/asset_files.h"
#include "platform/animation.h"
#include "platform/application.h"
#include "platform/cutscene.h"
#include "platform/rendering.h"

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace nl {
namespace {

std::string stem(const std::string& file) { return std::filesystem::path(file).stem().string(); }

// A message "<where>:<line>:<column>: why" or "<where>: why" as a problem of the file.
AssetProblem problemOf(std::string why, const std::string& where) {
    AssetProblem p;
    if (!where.empty() && why.rfind(where + ":", 0) == 0) why = why.substr(where.size() + 1);
    if (int l = 0, c = 0, n = 0; std::sscanf(why.c_str(), "%d:%d: %n", &l, &c, &n) == 2 && n > 0) {
        p.line = l;
        p.column = c;
        why = why.substr(static_cast<size_t>(n));
    }
    if (why.rfind(" ", 0) == 0) why = why.substr(1);
    p.message = std::move(why);
    return p;
}

template <class F>
std::vector<AssetProblem> check(const std::string& where, F&& f) {
    try {
        f();
        return {};
    } catch (const std::exception& e) {
        return {problemOf(e.what(), where)};
    }
}

// Checkers that read from a path get the file itself when the text is the file's; otherwise
// (text given without a file) a private copy in the temporary folder (TMPDIR), made with
// mkstemp, whose name the messages never show.
struct FileFor {
    FileFor(std::string_view text, const std::string& file) {
        std::string onDisk;
        if (readFile(file, onDisk) && onDisk == text) {
            path = file;
            return;
        }
        std::string tmpl = (std::filesystem::temp_directory_path() / "nl-lint-XXXXXX").string();
        const int fd = ::mkstemp(tmpl.data());
        if (fd < 0) throw std::runtime_error("cannot make a temporary copy to check");
        const ssize_t n = ::write(fd, text.data(), text.size());
        ::close(fd);
        path = tmpl;
        temp = true;
        if (n != static_cast<ssize_t>(text.size())) throw std::runtime_error("cannot make a temporary copy to check");
    }
    ~FileFor() {
        std::error_code ec;
        if (temp) std::filesystem::remove(path, ec);
    }
    std::string path;
    bool temp = false;
};

const bool registered = [] {
    registerAssetChecker("animset", [](World&, std::string_view text, const std::string& file) {
        return check(stem(file), [&] { AnimationService::parseSet(text, stem(file)); });
    });
    registerAssetChecker("cutscene", [](World&, std::string_view text, const std::string& file) {
        return check(stem(file), [&] { Cutscenes::parse(text, stem(file)); });
    });
    registerAssetChecker("clips", [](World&, std::string_view text, const std::string& file) {
        return check("", [&] {
            nlohmann::json j = nlohmann::json::parse(text);
            if (!j.is_object() || !j["clips"].is_object()) throw std::runtime_error("\"clips\" must be an object of clips");
            for (auto& [name, v] : j["clips"].items()) {
                const std::string at = "clip " + name;
                if (!(services::numberOr(v, "length", -1, at) > 0)) throw std::runtime_error(at + ": \"length\" must be above 0");
                if (v.contains("synth")) {
                    const auto& s = v["synth"];
                    const std::string kind = s.value("kind", std::string("tone"));
                    if (kind != "tone" && kind != "noise" && kind != "sweep" && kind != "pulse")
                        throw std::runtime_error(at + ": synth kind is tone, noise, sweep or pulse");
                    for (const char* k : {"frequency", "frequencyEnd", "attack", "decay", "sustain", "release", "gain"})
                        if (services::numberOr(s, k, 0, at) < 0) throw std::runtime_error(at + ": " + k + " must not be negative");
                } else {
                    nlohmann::json set = {{"states", nlohmann::json::array({v})}};
                    set["states"][0]["name"] = name;
                    AnimationService::parseSet(set.dump(), "clips");
                }
            }
        });
    });
    registerAssetChecker("quality", [](World& w, std::string_view text, const std::string& file) {
        return check("", [&] {
            FileFor t(text, file);
            try {
                Rendering r(w);
                r.loadQuality(t.path);
            } catch (const std::exception& e) {  // the message names the file read: name the real one
                std::string why = e.what();
                if (why.rfind(t.path, 0) == 0) why = why.substr(t.path.size() + 1);
                throw std::runtime_error(why);
            }
        });
    });
    registerAssetChecker("config", [](World&, std::string_view text, const std::string& file) {
        return check("", [&] {
            FileFor t(text, file);
            try {
                Application::readConfig(t.path);
            } catch (const std::exception& e) {
                std::string why = e.what();
                if (why.rfind(t.path, 0) == 0) why = why.substr(t.path.size() + 1);
                throw std::runtime_error(why);
            }
        });
    });
    return true;
}();

}  // namespace
}  // namespace nl
