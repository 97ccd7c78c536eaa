// `nightlatch lint` for the services' own files: animation sets, clip tables, cutscenes,
// quality levels and the build config.
#include "engine/lint.h"
#include "engine/services/asset_files.h"
#include "platform/animation.h"
#include "platform/application.h"
#include "platform/cutscene.h"
#include "platform/rendering.h"

#include <filesystem>
#include <fstream>

namespace nl {
namespace {

std::string stem(const std::string& file) { return std::filesystem::path(file).stem().string(); }

std::vector<Problem> one(const std::string& file, const std::string& message) {
    return {Problem{file, 0, 0, "", "", "", message, false}};
}

template <class F>
std::vector<Problem> check(const std::string& file, F&& f) {
    try {
        f();
        return {};
    } catch (const std::exception& e) {
        return one(file, e.what());
    }
}

// A temporary copy for checkers that read from a path.
struct TempFile {
    explicit TempFile(std::string_view text) {
        path = (std::filesystem::temp_directory_path() / ("nl-lint-" + std::to_string(::getpid()) + ".json")).string();
        std::ofstream(path) << text;
    }
    ~TempFile() { std::filesystem::remove(path); }
    std::string path;
};

const bool registered = [] {
    registerLintChecker("states", [](World&, std::string_view text, const std::string& file) {
        return check(file, [&] { AnimationService::parseSet(text, stem(file)); });
    });
    registerLintChecker("length", [](World&, std::string_view text, const std::string& file) {
        return check(file, [&] { Cutscenes::parse(text, stem(file)); });
    });
    registerLintChecker("clips", [](World&, std::string_view text, const std::string& file) {
        return check(file, [&] {
            nlohmann::json j = nlohmann::json::parse(text);
            if (!j["clips"].is_object()) throw std::runtime_error("\"clips\" must be an object of clips");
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
    registerLintChecker("levels", [](World& w, std::string_view text, const std::string& file) {
        return check(file, [&] {
            TempFile t(text);
            Rendering r(w);
            r.loadQuality(t.path);
        });
    });
    registerLintChecker("adGameId", [](World&, std::string_view text, const std::string& file) {
        return check(file, [&] {
            TempFile t(text);
            Application::readConfig(t.path);
        });
    });
    return true;
}();

}  // namespace
}  // namespace nl
