// qfdata: the command-line tool that makes and inspects the game's data.

#include <cstdio>
#include <cstring>

#include "Commands.h"

namespace {

// Ties a command word to its help texts and its function. The usage text repeats the word, as it
// is printed straight after "qfdata".
struct Subcommand {
    const char* name;
    const char* usage;
    const char* summary;
    int (*run)(int argc, char** argv);
};

// One line per subcommand.
constexpr Subcommand kSubcommands[] = {
    {"pack", "pack FOLDER ARCHIVE", "pack every file under FOLDER into ARCHIVE (.qmb)", QfdataPack},
    {"list", "list ARCHIVE", "list the members of ARCHIVE with their sizes", QfdataList},
    {"extract", "extract ARCHIVE FOLDER [MEMBER...]", "write every member, or the named ones, under FOLDER",
     QfdataExtract},
    {"lwo", "lwo FILE", "load a LightWave object from disk and print its summary", QfdataLwo},
    {"lws", "lws FILE [TIME...]", "load a LightWave scene from disk and print its items and motion", QfdataLws},
    {"sound", "sound FILE", "decode a WAV or Ogg Vorbis file and print its format and peak level",
     QfdataSound},
    {"font", "font FACE SIZE OUTDIR NAME",
     "render ASCII 32-127 of a TrueType or X11 bitmap (.pcf) face into NAME.dds and .xelf", QfdataFont},
    {"fonts", "fonts FOLDER", "list the game's font indices with the face and size of each description in FOLDER",
     QfdataFonts},
    {"picture", "picture RECIPE OUTDIR", "draw the picture a recipe describes into OUTDIR as DDS", QfdataPicture},
    {"model", "model RECIPE OUT.lwo", "build an LWO2 object from a model recipe", QfdataModel},
    {"scene", "scene RECIPE OUT.lws", "write a LightWave scene (version 3) from a scene recipe", QfdataScene},
    {"synth", "synth RECIPE OUTDIR", "synthesise the WAV cues and Ogg music a recipe describes into OUTDIR", QfdataSynth},
    {"sphere", "sphere OUTDIR", "write the ten shapes of the morphing sphere into OUTDIR", QfdataSphere},
};

// Takes the stream so that asked-for help goes to stdout and help after a mistake to stderr.
// Usages are padded to 40 columns; a longer one would push its summary to the right.
void PrintHelp(std::FILE* out) {
    std::fprintf(out, "usage: qfdata COMMAND [ARGUMENTS]\n\ncommands:\n");
    for (const Subcommand& command : kSubcommands) {
        std::fprintf(out, "  %-40s %s\n", command.usage, command.summary);
    }
    std::fprintf(out, "\nqfdata COMMAND --help shows the usage of one command.\n");
}

// Used for the first argument only, where the bare word "help" can't be mistaken for a file or
// member name.
bool IsHelp(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "help") == 0;
}

} // namespace

// Returns 2 when the command is absent or unknown, 0 after printing help, and otherwise what the
// command returns.
int main(int argc, char** argv) {
    if (argc < 2) {
        PrintHelp(stderr);
        return 2;
    }
    if (IsHelp(argv[1])) {
        PrintHelp(stdout);
        return 0;
    }
    for (const Subcommand& command : kSubcommands) {
        if (std::strcmp(argv[1], command.name) != 0) {
            continue;
        }
        // Looks through all the arguments before the command starts, so a help flag in any
        // position prevents the run. A bare "help" is passed on: "extract a.qmb out help" names a
        // member.
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
                std::printf("usage: qfdata %s\n  %s\n", command.usage, command.summary);
                return 0;
            }
        }
        // The command sees its own arguments only, without program or command name: "qfdata list
        // a.qmb" calls it with argc 1 and argv[0] "a.qmb".
        return command.run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "qfdata: unknown command '%s' (try qfdata --help)\n", argv[1]);
    return 2;
}
