/*
 * Loads a replay into the game's own replay object, starts a playback run and ticks the game until
 * it leaves the game scene. Meanwhile a temporary log sink picks the section score checks out of
 * the log and adds them to the result. An error text is set when loading, starting or finishing
 * fails; score differences are only counted, so callers need both.
 */
#include "ReplayVerifier.h"

#include "HeadlessGame.h"

#include "App/GameMain.h"
#include "App/SceneReplay.h"
#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/GameSession.h"
#include "Game/Replay.h"
#include "Platform/Log.h"

#include <cstdio>

namespace {

constexpr int kStartKindPlayback = 3;
// Each recorded frame is one tick of playback; the fades between sections and at the end add a
// few hundred.
constexpr std::size_t kTicksPerFrameLimit = 2;
constexpr std::size_t kTicksMargin = 2000;

// Passes the log on and keeps the texts of the game's section checks while it lives.
class CheckLines {
public:
    explicit CheckLines(VerifyResult& result, const std::function<void(const std::string&)>& report)
        : result_(result), report_(report) {
        active_ = this;
        // The sink is a plain function without a context argument, so it finds this object through
        // active_, which allows one live instance at a time.
        previous_ = log_set_sink(&Piece);
    }
    ~CheckLines() {
        log_set_sink(previous_);
        active_ = nullptr;
    }
    CheckLines(const CheckLines&) = delete;
    CheckLines& operator=(const CheckLines&) = delete;

private:
    // A message comes as four pieces: prefix, " ", text, "\n".
    static void Piece(const char* piece) {
        CheckLines* self = active_;
        if (self == nullptr)
            return;
        self->previous_(piece);
        // Counting from 0, pieces 2, 6, 10 and so on are the texts. This holds only if the sink is
        // installed between messages, not within one.
        if (self->piece_++ % 4 == 2)
            self->Text(piece);
    }

    void Text(const char* text) {
        int section = 0;
        long long score = 0;
        long long recorded = 0;
        // sscanf counts converted numbers and ignores a mismatch after the last one, so a
        // differing line could also pass the two-number test. The three-number pattern therefore
        // goes first.
        if (std::sscanf(text, Txt(txt::ReplayScoreDiffers), &section, &score, &recorded) == 3)
            ++result_.differed;
        else if (std::sscanf(text, Txt(txt::ReplayScoreMatches), &section, &score) == 2)
            ++result_.matched;
        else
            return;
        result_.lines.emplace_back(text);
        if (report_)
            report_(text);
    }

    static inline CheckLines* active_ = nullptr;
    VerifyResult& result_;
    const std::function<void(const std::string&)>& report_;
    LogSink previous_ = nullptr;
    unsigned piece_ = 0;
};

} // namespace

VerifyResult VerifyReplay(HeadlessGame& game, const std::string& path,
                          const std::function<void(const std::string&)>& report) {
    VerifyResult result;
    Replay& replay = game.Game().GetSceneReplay().GetReplay();
    const int error = replay.Load(path);
    if (error != kReplayOk) {
        result.error = path + " cannot be read as a replay (error " + std::to_string(error) + ")";
        return result;
    }
    result.sections = replay.SectionCount();
    std::size_t frames = 0;
    for (const auto& section : replay.sections)
        frames += section->inputs.size();

    // As the replay screen starts a chosen replay, from its first section.
    Settings& settings = game.GameSettings();
    settings.startKind = kStartKindPlayback;
    settings.replaySection = 0;
    settings.playSwitch = false;
    // Must be in place before the run starts to catch every check; its destructor restores the
    // previous sink on each return below.
    CheckLines lines(result, report);
    if (!game.StartRun() || game.Session().mode != GameMode::ReplayPlayback) {
        result.error = path + " does not play";
        return result;
    }
    // For example, 3000 recorded frames give a limit of 8000 ticks.
    const std::size_t limit = frames * kTicksPerFrameLimit + kTicksMargin;
    for (std::size_t tick = 0; game.Scene() == GameMain::kSceneGame; ++tick) {
        if (tick > limit) {
            result.error = "the playback did not end";
            return result;
        }
        if (!game.Tick()) {
            result.error = "the game quit";
            return result;
        }
    }
    return result;
}
