#include "Game/ScriptWarnings.h"

#include <mutex>
#include <set>
#include <tuple>

namespace scriptwarn {

namespace {

// A broken data set could name thousands of places; past this many the rest go unsaid, so the
// record of them stays small.
constexpr std::size_t kMostPlaces = 4096;

const std::string kNoFile;
const std::string* gFile = &kNoFile;
std::int32_t gLine = 0;

std::mutex gMutex;
// (script or subject, line, topic, whether the first is a script).
std::set<std::tuple<std::string, std::int32_t, Topic, bool>> gSaid;

} // namespace

CommandPlace::CommandPlace(const std::string& file, std::int32_t line) : outerFile_(gFile), outerLine_(gLine) {
    gFile = &file;
    gLine = line;
}

CommandPlace::~CommandPlace() {
    gFile = outerFile_;
    gLine = outerLine_;
}

const std::string& File() {
    return *gFile;
}

std::int32_t Line() {
    return gLine;
}

std::string Where() {
    if (gFile->empty()) {
        return "an object's own command";
    }
    return "script " + *gFile + " line " + std::to_string(gLine);
}

bool First(Topic topic, const std::string& subject) {
    const std::lock_guard<std::mutex> lock(gMutex);
    if (gSaid.size() >= kMostPlaces) {
        return false;
    }
    return gSaid.emplace(gFile->empty() ? subject : *gFile, gLine, topic, !gFile->empty()).second;
}

void Forget() {
    const std::lock_guard<std::mutex> lock(gMutex);
    gSaid.clear();
}

} // namespace scriptwarn
