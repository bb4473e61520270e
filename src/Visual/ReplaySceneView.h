#pragma once
// What the replay-selection screen and the replay-stage panels read from the replay scene (and
// through it from the settings and the program) each frame. The scene implements it.
struct ReplaySummary;

class ReplaySceneView {
public:
    virtual ~ReplaySceneView() = default;
    // 0 open a file, 1 choose the section, 2 play.
    virtual int MenuCursor() const = 0;
    // Sections after the first.
    virtual int SectionOffset() const = 0;
    virtual bool ReplayLoaded() const = 0;
    // 0 while the screen opens, 2 in the section menu.
    virtual int SubState() const = 0;
    virtual int SubStateFrames() const = 0;
    // The replay the scene holds: the last run's recording or a file loaded for playback.
    virtual void DescribeLoadedReplay(ReplaySummary& summary) const = 0;
    virtual bool English() const = 0;
    // The default score rates of a difficulty (10000 = 1.0).
    virtual int DefaultRateA(int difficulty) const = 0;
    virtual int DefaultRateB(int difficulty) const = 0;
    virtual int ProgramMinorVersion() const = 0;
};
