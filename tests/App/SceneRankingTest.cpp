/*
 * Tests the ranking scene by stepping it one Update at a time and reading its state, the message
 * box, the sound record and the upload form. RankingRig owns the services the scene works with:
 * recording sound, scripted replay saving and encoding, a real uploader and a temporary settings
 * file. A test builds the rig, adjusts its fields, then drives it to the save question, and from
 * there on to the upload or the end. Uploads go over loopback to a small test server, and the
 * tests wait for the uploader's work or cancel it, so results do not hang on network timing.
 */
#include "App/SceneRanking.h"

#include "App/HttpUploader.h"
#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTable.h"
#include "Input/InputManager.h"
#include "Sound/SoundManager.h"
#include "Support/HttpUploadTestServer.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualMessageBox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Plays nothing and keeps the calls for the tests to read. The mute mode is not recorded here;
// tests read and set it directly as a member of the base class.
class RankingSound : public SoundManager {
public:
    bool PlayMusic(const std::string& name, int volume) override {
        music.emplace_back(name, volume);
        return true;
    }
    // The volume is dropped, so tests can check which cue was heard and in what order, but not how
    // loud. Each call returns -1, so the scene gets no usable sound number.
    int PlaySound(const std::string& name, int) override {
        cues.push_back(name);
        return -1;
    }
    bool SetMusicLoopRange(int start, int end) override {
        loopRange = {start, end};
        return true;
    }
    // The three arguments are joined with spaces into one string, so a single comparison covers
    // the name and both ends of the range.
    bool SetMusicEntryLoopRange(const std::string& name, int start, int end) override {
        entryLoop = name + " " + std::to_string(start) + " " + std::to_string(end);
        return true;
    }

    std::vector<std::pair<std::string, int>> music;
    std::vector<std::string> cues;
    // Starts at -1, -1 so that a recorded range of 0, 0 proves that the scene made the call.
    std::pair<int, int> loopRange{-1, -1};
    std::string entryLoop;
};

// A settings file with the ranking section, removed with the rig.
class RankingIni {
public:
    // mkstemp replaces the six X characters in the array itself, so the array must be writable and
    // is copied to path after the call. The file is needed by name, so the descriptor is closed at
    // once.
    RankingIni() {
        char pattern[] = "/tmp/qf-ranking-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd >= 0) {
            ::close(fd);
        }
        path = pattern;
    }
    ~RankingIni() { std::remove(path.c_str()); }
    // Opening the stream truncates the file, so a second Write replaces the first address. The
    // unnamed stream is destroyed at the end of the statement, which flushes and closes the file
    // before the scene can read it. FormValueA ends up in the form's id field and FormValueB in
    // its code field.
    void Write(const std::string& url) const {
        std::ofstream(path) << "[Ranking]\nUploadUrl=" << url
                            << "\nFormValueA=ABCDEFG\nFormValueB=0123456789abcdefg\n";
    }

    std::string path;
};

// The services hold pointers to the rig's members, and two of the callbacks capture this, so a rig
// must stay where it was constructed.
struct RankingRig {
    // The defaults leave registration enabled. A zero switch or a false permission is each enough
    // to turn it off.
    explicit RankingRig(int rankingSwitch = 1, bool allowed = true) {
        tuning.ints[Txt(txt::TweakRankingKey)] = rankingSwitch;
        settings.rankingAllowed = allowed;
        // The manager takes ownership with the move, so the raw pointer is taken first. It stays
        // usable while the manager holds the visual.
        auto boxVisual = std::make_unique<VisualMessageBox>();
        boxVisual->name = Txt(txt::VisualNameMessageBox);
        box = boxVisual.get();
        visuals.Add(std::move(boxVisual));
        auto background = std::make_unique<Visual>();
        background->name = Txt(txt::VisualNameSystemBG);
        systemBG = background.get();
        visuals.Add(std::move(background));
        // A loopback address that lets the form be prepared without a server. Tests that do send
        // an upload write another address after this constructor and before the save question is
        // answered.
        ini.Write("http://127.0.0.1:1/");

        SceneRanking::Services services;
        services.settings = &settings;
        services.input = &input;
        services.sound = &sound;
        services.visuals = &visuals;
        services.uploader = &uploader;
        services.tuning = &tuning;
        // The result is read at the time of the call, so a test may change saveResult after the
        // rig is built. 0 counts as saved; the failure test uses 2.
        services.saveReplay = [this] {
            ++saves;
            return saveResult;
        };
        // The bytes are handed over even when encodeResult reports a failure, so a test that wants
        // a failed encode to deliver nothing clears replayBytes as well.
        services.encodeReplay = [this](std::vector<std::uint8_t>& bytes) {
            bytes = replayBytes;
            return encodeResult;
        };
        services.replayName = [] { return std::string("qf_0001"); };
        services.iniPath = ini.path;
        // 29 characters, longer than the 20 bytes the form keeps, so the cut shows in the form
        // test.
        services.userName = [] { return std::string("a-very-long-login-name-indeed"); };
        scene = std::make_unique<SceneRanking>(services);
    }

    // The button goes down for one update.
    int Press(int button) {
        // The flag is cleared right after the update. Left set, it would count as a new press in
        // the updates that follow.
        input.ports[0].triggered[button] = 1;
        const int result = scene->Update();
        input.ports[0].triggered[button] = 0;
        return result;
    }
    // Hands back the result of the last update alone; results of earlier ones are lost. A test
    // that looks for a value returned once must therefore stop exactly on that update. Zero
    // updates give -1.
    int Run(int updates) {
        int result = -1;
        for (int i = 0; i < updates; ++i) {
            result = scene->Update();
        }
        return result;
    }
    // Enters and runs the opening and results states up to the save question.
    void ToSaveQuestion() {
        // Enter comes first because an idle scene does not count towards the opening. A failed
        // ASSERT leaves this helper but not the calling test.
        scene->Enter();
        Run(SceneRanking::kOpeningFrames + SceneRanking::kResultsFrames);
        ASSERT_EQ(scene->State(), SceneRanking::kStateSaveQuestion);
    }
    // Answers yes to the upload and lets the uploader finish before the next tick polls it.
    void UploadAndPoll() {
        ASSERT_EQ(scene->State(), SceneRanking::kStateUploadQuestion);
        // The cursor stands on yes when the question opens, so the decide button alone starts the
        // upload.
        Press(4);
        ASSERT_EQ(scene->State(), SceneRanking::kStateUploading);
        // Without the wait, the next update could still find the upload running and the state
        // after it would depend on timing. With it, one update is enough to take the outcome.
        uploader.Wait();
        scene->Update();
    }

    Settings settings;
    InputManager input;
    RankingSound sound;
    VisualManager visuals;
    HttpUploader uploader;
    TweakTable tuning;
    RankingIni ini;
    VisualMessageBox* box = nullptr;
    Visual* systemBG = nullptr;
    int saves = 0;
    int saveResult = 0;
    int encodeResult = 0;
    // The zero in the middle would cut the replay short if any step treated it as text.
    std::vector<std::uint8_t> replayBytes{'Q', 'F', 'R', 0, 1, 2};
    // Declared last, so it is destroyed first, while the services it points to still exist.
    std::unique_ptr<SceneRanking> scene;
};

TEST(SceneRankingTest, EnteringOpensTheResultsAndAsksAboutTheReplayAfter150Frames) {
    RankingRig rig;
    // A nonzero mute mode, a queued announcement and a box state of 6 are set up beforehand, so
    // the checks after Enter can tell a real reset from values that were zero anyway.
    rig.sound.muteMode = 2;
    ASSERT_EQ(rig.scene->State(), SceneRanking::kStateIdle);
    rig.box->QueueAnnouncement(3);
    rig.box->SetState(6);
    EXPECT_TRUE(rig.scene->Enter());
    EXPECT_TRUE(rig.box->active);
    EXPECT_TRUE(rig.systemBG->active);
    EXPECT_FALSE(rig.box->IsAnnounced(3)) << "the box is reset on entry";
    EXPECT_EQ(rig.box->State(), 0);
    EXPECT_EQ(rig.sound.muteMode, 0);
    EXPECT_EQ(rig.sound.entryLoop, std::string(Txt(txt::SceneRankingMusic)) + " 569774 1086288");
    ASSERT_EQ(rig.sound.music.size(), 1u);
    EXPECT_EQ(rig.sound.music[0], std::make_pair(std::string(Txt(txt::SceneRankingMusic)), 100));

    // Stopping one update short and then adding one pins the change to an exact frame. The same
    // pair of runs checks the results state below.
    rig.Run(SceneRanking::kOpeningFrames - 1);
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateOpening);
    rig.Run(1);
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateResults);
    rig.Run(SceneRanking::kResultsFrames - 1);
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateResults);
    rig.Run(1);
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateSaveQuestion);
    // The box uses the scene's state numbers, so both are compared with the same constant.
    EXPECT_EQ(rig.box->State(), SceneRanking::kStateSaveQuestion);
}

TEST(SceneRankingTest, WithRegistrationDisabledTheSaveQuestionLeadsStraightToTheEnd) {
    // The switch alone, the permission alone and both together, to show that either one off is
    // enough to skip the upload question.
    const struct {
        int rankingSwitch;
        bool allowed;
    } cases[] = {{0, true}, {1, false}, {0, false}};
    for (const auto& c : cases) {
        RankingRig rig(c.rankingSwitch, c.allowed);
        rig.ToSaveQuestion();
        // The decide button with the cursor still on yes, so the replay is saved before the scene
        // goes to its end.
        rig.Press(4);
        EXPECT_EQ(rig.saves, 1);
        EXPECT_EQ(rig.scene->ReplaySaveResult(), SceneRanking::kReplaySaved);
        EXPECT_EQ(rig.box->results.replaySaveResult, SceneRanking::kReplaySaved);
        EXPECT_EQ(rig.box->results.replayName, "qf_0001");
        EXPECT_EQ(rig.scene->State(), SceneRanking::kStateFinished);
        EXPECT_EQ(rig.box->State(), SceneRanking::kStateFinished);
        EXPECT_EQ(rig.uploader.FieldCount(), 0u) << "nothing prepared for an upload";
        // The music plays out instead of looping.
        EXPECT_EQ(rig.sound.muteMode, 1);
        EXPECT_EQ(rig.sound.loopRange, std::make_pair(0, 0));
        EXPECT_EQ(rig.sound.cues.back(), Txt(txt::SceneRankingCueDecide));
    }
}

TEST(SceneRankingTest, AFailedSaveIsShownAsFailed) {
    RankingRig rig(0);
    // A nonzero result from the save callback is what the scene turns into a failed save.
    rig.saveResult = 2;
    rig.ToSaveQuestion();
    rig.Press(4);
    EXPECT_EQ(rig.scene->ReplaySaveResult(), SceneRanking::kReplaySaveFailed);
}

TEST(SceneRankingTest, AnsweringNoToTheSaveStillOffersTheUploadOfTheReplayFromMemory) {
    RankingRig rig;
    rig.ToSaveQuestion();
    // Button 1 moves the cursor from yes to no and sounds the cursor cue; button 4 then confirms
    // the answer.
    rig.Press(1);
    EXPECT_EQ(rig.scene->Choice(), SceneRanking::kChoiceNo);
    EXPECT_EQ(rig.box->results.choice, SceneRanking::kChoiceNo) << "the box shows the cursor";
    EXPECT_EQ(rig.sound.cues.back(), Txt(txt::SceneRankingCueCursor));
    rig.Press(4);
    EXPECT_EQ(rig.saves, 0);
    EXPECT_EQ(rig.scene->ReplaySaveResult(), SceneRanking::kReplayNotSaved);
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateUploadQuestion);
    // The cursor goes back to yes for the new question and does not keep the no given to the save.
    EXPECT_EQ(rig.scene->Choice(), SceneRanking::kChoiceYes);

    // The form: the two values of the settings file, the login name cut to 20 bytes, the replay.
    EXPECT_EQ(rig.uploader.GetUrl(), "http://127.0.0.1:1/");
    int length = 0;
    const std::uint8_t* body = rig.uploader.GetBody(length);
    ASSERT_NE(body, nullptr);
    // The length is passed explicitly because the replay part contains a zero byte, at which a
    // string built from the pointer alone would end.
    const std::string text(reinterpret_cast<const char*>(body), static_cast<std::size_t>(length));
    EXPECT_NE(text.find("name=\"id\"\r\n\r\nABCDEFG\r\n"), std::string::npos);
    EXPECT_NE(text.find("name=\"user\"\r\n\r\na-very-long-login-na\r\n"), std::string::npos);
    EXPECT_NE(text.find("name=\"code\"\r\n\r\n0123456789abcdefg\r\n"), std::string::npos);
    // The length 6 is needed here too: without it the expected string would stop after QFR and the
    // bytes behind the zero would go unchecked.
    EXPECT_NE(
        text.find(std::string("filename=\"score.qfrep\"\r\nContent-Type: application/octet-stream\r\n\r\n") +
                  std::string("QFR\0\1\2", 6) + "\r\n"),
        std::string::npos);
}

TEST(SceneRankingTest, ARefusedUploadShowsTheStatusAndAsksAgainAfter120Frames) {
    HttpUploadTestServer server;
    ASSERT_TRUE(server.IsListening());
    server.Serve(HttpUploadTestServer::Answer::Reply, "HTTP/1.0 503 Service Unavailable\r\n\r\n");
    RankingRig rig;
    // The address has to be in the file before the save question is answered, since that answer
    // prepares the form.
    rig.ini.Write(server.Url("/rank"));
    rig.ToSaveQuestion();
    rig.Press(4);
    rig.UploadAndPoll();
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateUploadFailed);
    EXPECT_EQ(rig.box->State(), SceneRanking::kStateUploadFailed);
    // An HTTP answer other than success is shown as a prefix and the bare status number, here 503.
    EXPECT_EQ(rig.box->Text(), std::string(Txt(txt::SceneRankingStatusPrefix)) + "503");
    EXPECT_EQ(rig.scene->UploadResult(), SceneRanking::kUploadFailed);
    // The form did reach the server, so the failure comes from the answer and not from the
    // connection.
    EXPECT_NE(server.body.find("name=\"replay\""), std::string::npos);

    rig.Run(SceneRanking::kRetryFrames - 1);
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateUploadFailed);
    rig.Run(1);
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateUploadQuestion);
    EXPECT_EQ(rig.box->State(), SceneRanking::kStateUploadQuestion);

    // The player may give up.
    rig.Press(3);
    // Button 3 has moved the cursor to no, so this press ends the scene instead of sending again.
    // The earlier failure stays as the upload result.
    rig.Press(4);
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateFinished);
    EXPECT_EQ(rig.scene->UploadResult(), SceneRanking::kUploadFailed);
}

TEST(SceneRankingTest, CancelDuringAnUnansweredUploadEndsItAsAFailureAndTheQuestionReturns) {
    // The server takes the connection but never answers.
    HttpUploadTestServer server;
    ASSERT_TRUE(server.IsListening());
    RankingRig rig;
    rig.ini.Write(server.Url("/rank"));
    rig.ToSaveQuestion();
    // The first press saves the replay, the second starts the upload. Waiting for the uploader
    // here would not do, as the server gives no answer.
    rig.Press(4);
    rig.Press(4);
    ASSERT_EQ(rig.scene->State(), SceneRanking::kStateUploading);
    rig.Run(3);
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateUploading);

    // The cancel takes effect within the same update and leads through the same failed state and
    // retry delay as a refused upload.
    rig.Press(5);
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateUploadFailed);
    EXPECT_EQ(rig.scene->UploadResult(), SceneRanking::kUploadFailed);
    rig.Run(SceneRanking::kRetryFrames);
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateUploadQuestion);
}

TEST(SceneRankingTest, AnAcceptedUploadFinishesAndARetryAfterAFailureCanSucceed) {
    RankingRig rig;
    {
        int closedPort = 0;
        {
            // The server is created for its port number and destroyed at the end of the block, so
            // nothing listens there and the connection fails.
            HttpUploadTestServer closed;
            closedPort = closed.Port();
        }
        rig.ini.Write("http://127.0.0.1:" + std::to_string(closedPort) + "/");
    }
    rig.ToSaveQuestion();
    rig.Press(4);
    rig.UploadAndPoll();
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateUploadFailed);
    EXPECT_EQ(rig.box->Text(), Txt(txt::SceneRankingErrorConnect));

    // The address was fixed in the meantime; the prepared form is sent again as it was.
    HttpUploadTestServer server;
    ASSERT_TRUE(server.IsListening());
    server.Serve(HttpUploadTestServer::Answer::Reply, "HTTP/1.1 200 OK\r\n\r\nregistered");
    // The new address goes to the uploader directly. Writing it to the settings file would change
    // nothing, as the form was already prepared from that file and the retry does not read it
    // again.
    rig.uploader.SetUrl(server.Url("/rank"));
    rig.Run(SceneRanking::kRetryFrames);
    rig.UploadAndPoll();
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateFinished);
    EXPECT_EQ(rig.scene->UploadResult(), SceneRanking::kUploadAccepted);
    EXPECT_EQ(rig.box->results.uploadResult, SceneRanking::kUploadAccepted);
}

TEST(SceneRankingTest, AReplayThatCannotBeEncodedIsNeverSentAndIsReportedAsAFailure) {
    RankingRig rig;
    rig.encodeResult = 3;
    // Together with the nonzero result this models an encoder that delivers nothing. The upload
    // question still appears, and the failure is shown once the player says yes.
    rig.replayBytes.clear();
    rig.ToSaveQuestion();
    rig.Press(4);
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateUploadQuestion);
    rig.Press(4);
    EXPECT_EQ(rig.scene->State(), SceneRanking::kStateUploadFailed);
    EXPECT_EQ(rig.box->Text(), Txt(txt::SceneRankingErrorReplay));
    EXPECT_EQ(rig.scene->UploadResult(), SceneRanking::kUploadFailed);
    // Still idle, which shows that the scene failed the upload itself without starting the
    // uploader.
    EXPECT_EQ(rig.uploader.GetState(), HttpUploader::kIdle);
}

TEST(SceneRankingTest, FinishedEndsAfter600FramesOrAtOnceOnAButtonThenTheBoxCloses) {
    // -1 stands for pressing nothing and waiting out the full time; 4 and 7 are buttons that leave
    // at once.
    for (const int button : {-1, 4, 7}) {
        RankingRig rig(0);
        rig.ToSaveQuestion();
        rig.Press(4);
        ASSERT_EQ(rig.scene->State(), SceneRanking::kStateFinished);
        int result = -1;
        if (button < 0) {
            EXPECT_EQ(rig.Run(SceneRanking::kFinishedFrames - 1), -1);
            result = rig.scene->Update();
        } else {
            EXPECT_EQ(rig.Press(3), -1) << "a direction does not leave";
            result = rig.Press(button);
        }
        // The 0 comes in the update that leaves the finished state, before the box has closed.
        // Updates before it return -1.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(rig.scene->State(), SceneRanking::kStateLeaving);
        EXPECT_EQ(rig.visuals.targetPass, 0);
        rig.Run(SceneRanking::kLeavingFrames - 1);
        EXPECT_TRUE(rig.box->active);
        rig.Run(1);
        EXPECT_FALSE(rig.box->active);
        EXPECT_EQ(rig.scene->State(), SceneRanking::kStateIdle);
        // Once idle again, the scene keeps returning -1 and does not repeat the 0.
        EXPECT_EQ(rig.Run(10), -1);
    }
}

TEST(SceneRankingTest, ErrorTextsByUploadResult) {
    const std::string prefix = Txt(txt::SceneRankingStatusPrefix);
    // The status counts when the exchange was completed, even if it is 0. For the other results
    // the text depends on the result alone, and results without a text of their own give an empty
    // string.
    const struct {
        int result;
        int status;
        std::string text;
    } cases[] = {
        {HttpUploader::kCompleted, 404, prefix + "404"},
        {HttpUploader::kCompleted, 0, prefix + "0"},
        {HttpUploader::kNotResolved, 0, Txt(txt::SceneRankingErrorHost)},
        {HttpUploader::kNoConnection, 0, Txt(txt::SceneRankingErrorConnect)},
        {HttpUploader::kSendFailed, 0, Txt(txt::SceneRankingErrorTransfer)},
        {HttpUploader::kReceiveFailed, 0, Txt(txt::SceneRankingErrorTransfer)},
        {HttpUploader::kNoSocket, 0, ""},
        {HttpUploader::kAborted, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SceneRanking::UploadErrorText(c.result, c.status), c.text) << c.result;
    }
}

} // namespace
