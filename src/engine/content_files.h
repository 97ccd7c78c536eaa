#pragma once
// Reading level files off the disk: a file in one piece, a name under the content folder, and
// the build list (content/build.json). A problem with a level file is a Problem: the file, the
// line and column, the object, component and field, and what is wrong.
#include "engine/json_dom.h"
#include "platform/world.h"

#include <string>
#include <string_view>
#include <vector>

namespace nl {

struct Problem {
    std::string file;
    int line = 0, column = 0;
    std::string object, component, field, message;
    bool warning = false;
    /// "file:line:column: object: Component.field: message"
    std::string text() const;
};

/// The whole file; false when it cannot be read (missing, a folder, unreadable).
bool readFile(const std::string& path, std::string& out);
/// `file` under the content folder unless it is absolute or names an existing path.
std::string resolveContentPath(const std::string& contentDir, const std::string& file);

/// The build list in content/build.json; throws LoadError naming what is wrong.
std::vector<BuildEntry> readBuildList(const std::string& contentDir);
/// The build list from text: the one reader the runner, the world and lint use. With
/// `problems`, every problem goes there (lint); without, the first is thrown as LoadError.
std::vector<BuildEntry> parseBuildList(std::string_view text, const std::string& file, std::vector<Problem>* problems);
/// What is wrong with build entry `index`, as lint says it ("<content>/build.json:7:5: scenes:
/// missing scene file 'scenes/x.json'"), or "" when its scene file is there to read.
std::string buildEntryProblem(const std::string& contentDir, int index);

}  // namespace nl
