#pragma once
// Warnings about what a stage script's command asks for, each said once for its place (script
// and line): a line that a jump runs again, or every replay of a stage, says it only the first
// time. The session marks the command it runs; what the command reads (a spawn's arguments, the
// names it gives) then says what is wrong with the place attached.
#include <cstdint>
#include <string>

namespace scriptwarn {

// Marks the command being run while it lives; an inner mark hides the outer one until it goes.
// The file name is referred to, not copied: it must outlive the mark.
class CommandPlace {
public:
    CommandPlace(const std::string& file, std::int32_t line);
    CommandPlace(std::string&&, std::int32_t) = delete;
    ~CommandPlace();
    CommandPlace(const CommandPlace&) = delete;
    CommandPlace& operator=(const CommandPlace&) = delete;

private:
    const std::string* outerFile_;
    std::int32_t outerLine_;
};

// The running command's script ("" outside a command) and line.
const std::string& File();
std::int32_t Line();

// "script <name> line <n>", or what stands for it outside a command.
std::string Where();

// What a warning is about; one place may have one of each.
enum class Topic : std::uint8_t {
    ArgumentRange,
    UnknownKind,
    UnknownModel,
    UnknownVisual,
    UnknownMusic,
    UnknownCounter,
    PositionRange,
};

// True the first time the running command's place asks for the topic. Outside a command (an
// object's own spawn at once) the subject (the name or kind concerned) stands for the place.
bool First(Topic topic, const std::string& subject);

// Forgets the places said so far (tests).
void Forget();

} // namespace scriptwarn
