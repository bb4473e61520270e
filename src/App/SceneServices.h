#pragma once
// The objects a scene talks to. Tests hand in their own; a null member stands for the program's
// global object.
class GameSession;
class InputManager;
class Settings;
class SoundManager;
class VisualFader;
class VisualManager;

struct SceneServices {
    Settings* settings = nullptr;
    InputManager* input = nullptr;
    SoundManager* sound = nullptr;
    VisualManager* visuals = nullptr;
    GameSession* session = nullptr;

    InputManager& Input() const;
    SoundManager& Sound() const;
    VisualManager& Visuals() const;
    GameSession& Session() const;
    // The screen fader among the visuals, if there is one.
    VisualFader* Fader() const;
    // The settings, else the game's record.
    Settings& GameSettings() const;
    // The settings, else the published record, which may be missing.
    Settings* PublishedSettings() const;

    // One tick's counters: frames since entering always, sub-state frames unless the game is paused.
    void CountTick(int& framesSinceEnter, int& subStateFrames) const;
    // CountTick, and the first tick after entering lets every voice play again.
    void BeginTick(int& framesSinceEnter, int& subStateFrames) const;
};
