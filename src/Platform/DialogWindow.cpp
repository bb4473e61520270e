#include "Platform/DialogWindow.h"

#include "Platform/Event.h"
#include "Platform/GlDebugOutput.h"
#include "Platform/Joystick.h"
#include "Platform/JoystickSdl.h"
#include "Platform/Log.h"
#include "Platform/MessageBox.h"
#include "Platform/Termination.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace plat {
namespace {

constexpr const char* kJapaneseFont = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
constexpr const char* kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kFontSize = 16.0f;
constexpr int kMinWindowWidth = 320;
constexpr int kMinWindowHeight = 60;
constexpr int kMaxWindowSize = 900;
// Where a dialog's controls do not fit the room it has at full size, its face shrinks in these
// steps, down to the last, below which its texts would no longer read.
constexpr float kFontScales[] = {1.0f, 0.9f, 0.8f, 0.7f, 0.6f};
// The focus frame: yellow, two pixels, clear of the control by two.
constexpr ImU32 kFocusColour = IM_COL32(255, 210, 40, 255);
constexpr float kFocusThickness = 2.0f;
constexpr float kFocusGap = 2.0f;
// Where the swap does not wait for the display (software drivers, virtual displays) an idle dialog
// would redraw as fast as it can and hold a whole core: no more frames than a display shows.
constexpr Uint32 kFrameMilliseconds = 16;

Joystick* gDialogJoystick = nullptr;
std::function<void(const DialogFit&)> gFitObserver;

// A termination signal closes the dialog as the window's close button would, twice if the first
// only starts cancelling.
bool EndOnTermination(Dialog& dialog) {
    if (!TakeTerminationRequest()) {
        return false;
    }
    for (int i = 0; i < 2 && !dialog.HasEnded(); ++i) {
        dialog.OnCommand(Dialog::kCancelCommand);
    }
    if (!dialog.HasEnded()) {
        dialog.EndDialog(Dialog::kCancelCommand);
    }
    return true;
}

void StartAndEnd(Dialog& dialog) {
    dialog.OnInitDialog();
    for (const DialogControl& c : dialog.Controls()) {
        if (!dialog.HasEnded() && c.kind == ControlKind::DefaultButton && c.enabled) {
            dialog.Click(c.id);
        }
    }
    // Nothing else can answer, so the timer is the only way forward.
    while (!dialog.HasEnded() && !EndOnTermination(dialog) && dialog.timerMilliseconds > 0) {
        if (dialog.wake != nullptr) {
            dialog.wake->Wait(dialog.timerMilliseconds);
        } else {
            SDL_Delay(static_cast<Uint32>(dialog.timerMilliseconds));
        }
        dialog.OnTimer();
    }
    dialog.OnDestroy();
}

int RunHeadless(Dialog& dialog) {
    log_notice("dialog \"%s\" runs without a display: its default button is pressed", dialog.caption.c_str());
    StartAndEnd(dialog);
    return dialog.EndCode();
}

void LoadFonts(bool japanese) {
    ImGuiIO& io = ImGui::GetIO();
    const char* path = japanese ? kJapaneseFont : kLatinFont;
    const ImWchar* ranges = japanese ? io.Fonts->GetGlyphRangesJapanese() : io.Fonts->GetGlyphRangesDefault();
    if (SDL_RWops* probe = SDL_RWFromFile(path, "rb")) {
        SDL_RWclose(probe);
        io.Fonts->AddFontFromFileTTF(path, kFontSize, nullptr, ranges);
    } else {
        io.Fonts->AddFontDefault();
    }
}

bool KeyOf(const SDL_KeyboardEvent& key, DialogKey& out) {
    switch (key.keysym.sym) {
    case SDLK_UP:
        out = DialogKey::Up;
        return true;
    case SDLK_DOWN:
        out = DialogKey::Down;
        return true;
    case SDLK_LEFT:
        out = DialogKey::Left;
        return true;
    case SDLK_RIGHT:
        out = DialogKey::Right;
        return true;
    case SDLK_TAB:
        out = (key.keysym.mod & KMOD_SHIFT) != 0 ? DialogKey::BackTab : DialogKey::Tab;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        out = DialogKey::Return;
        return true;
    case SDLK_SPACE:
        out = DialogKey::Space;
        return true;
    case SDLK_ESCAPE:
        out = DialogKey::Escape;
        return true;
    default:
        return false;
    }
}

// Draws the controls frame by frame and returns the id of a control the user clicked (and
// the combo-box index picked, if any), or -1.
struct Clicked {
    int id = -1;
    int comboIndex = -1;
};

// Buttons and radio buttons flow side by side and wrap when the line is full; radio buttons of a
// group sit in columns of one width, so that both languages lay a group out alike.
class Flow {
public:
    void Place(float width) {
        if (pending_) {
            ImGui::SameLine();
            if (ImGui::GetContentRegionAvail().x < width) {
                ImGui::NewLine();
            }
        }
        pending_ = true;
    }
    void PlaceInColumn(float column, int index, int perLine) {
        if (pending_ && index % perLine != 0) {
            ImGui::SameLine(ImGui::GetStyle().WindowPadding.x + column * static_cast<float>(index % perLine));
        }
        pending_ = true;
    }
    void Break() { pending_ = false; }

private:
    bool pending_ = false;
};

struct Layout {
    float width = 0.0f;
    float height = 0.0f;
    // Some control needs more width than the window gives it.
    bool cut = false;
    std::vector<DialogFitControl> controls;
};

void FrameFocus() {
    ImVec2 min = ImGui::GetItemRectMin();
    ImVec2 max = ImGui::GetItemRectMax();
    min.x -= kFocusGap;
    min.y -= kFocusGap;
    max.x += kFocusGap;
    max.y += kFocusGap;
    ImGui::GetWindowDrawList()->AddRect(min, max, kFocusColour, 0.0f, 0, kFocusThickness);
}

// The width a control's text needs beside what it was given: a combo box shows its widest item
// beside its arrow, a button or box its text beside its frame; wrapped texts need no more than
// their longest word.
float NeededWidth(const DialogControl& c, float textWidth) {
    const ImGuiStyle& style = ImGui::GetStyle();
    switch (c.kind) {
    case ControlKind::ComboBox: {
        float widest = 0.0f;
        for (const ComboItem& item : c.items) {
            widest = std::max(widest, ImGui::CalcTextSize(item.text.c_str()).x);
        }
        return widest + style.FramePadding.x * 2.0f + ImGui::GetFrameHeight();
    }
    case ControlKind::PushButton:
    case ControlKind::DefaultButton:
        return textWidth + style.FramePadding.x * 2.0f;
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
        return textWidth + ImGui::GetFrameHeight() + style.ItemInnerSpacing.x;
    default:
        return 0.0f;
    }
}

// Notes the last item's box in window pixels, and whether its text is cut: it needs more than its
// box or its box passes the window's content edge.
void NoteControl(const DialogControl& c, float textWidth, Layout& layout) {
    const ImVec2 origin = ImGui::GetWindowPos();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    DialogFitControl box;
    box.id = c.id;
    box.left = min.x - origin.x;
    box.top = min.y - origin.y;
    box.right = max.x - origin.x;
    box.bottom = max.y - origin.y;
    const float contentRight = ImGui::GetWindowContentRegionMax().x + 0.5f;
    box.cut = NeededWidth(c, textWidth) > (max.x - min.x) + 0.5f || box.right > contentRight;
    layout.cut = layout.cut || box.cut;
    layout.controls.push_back(box);
}

Clicked DrawControls(const Dialog& dialog, Layout& layout) {
    Clicked clicked;
    layout.cut = false;
    layout.controls.clear();
    std::vector<std::string> groups;
    for (const DialogControl& c : dialog.Controls()) {
        if (std::find(groups.begin(), groups.end(), c.group) == groups.end()) {
            groups.push_back(c.group);
        }
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const int focused = dialog.FocusedId();
    float widest = 0.0f;
    for (const std::string& group : groups) {
        if (!group.empty()) {
            ImGui::Separator();
            ImGui::TextUnformatted(group.c_str());
        }
        // Radio buttons of the group share one column width: the widest of them.
        float radioColumn = 0.0f;
        int columns = -1;
        for (const DialogControl& c : dialog.Controls()) {
            if (c.group == group && c.kind == ControlKind::RadioButton) {
                if (columns < 0) {
                    columns = c.columns;
                }
                radioColumn = std::max(radioColumn, ImGui::CalcTextSize(c.text.c_str()).x + ImGui::GetFrameHeight() +
                                                        style.ItemInnerSpacing.x + style.ItemSpacing.x * 2.0f);
            }
        }
        const float area = ImGui::GetContentRegionAvail().x;
        const int fit = radioColumn > 0.0f ? std::max(1, static_cast<int>(area / radioColumn)) : 1;
        const int perLine = columns > 0 ? columns : fit;
        int radioIndex = 0;
        Flow flow;
        for (const DialogControl& c : dialog.Controls()) {
            if (c.group != group) {
                continue;
            }
            const float textWidth = ImGui::CalcTextSize(c.text.c_str()).x;
            ImGui::PushID(c.id);
            ImGui::BeginDisabled(!c.enabled);
            switch (c.kind) {
            case ControlKind::PushButton:
            case ControlKind::DefaultButton:
                flow.Place(textWidth + style.FramePadding.x * 2.0f);
                if (ImGui::Button(c.text.c_str())) {
                    clicked.id = c.id;
                }
                break;
            case ControlKind::RadioButton:
                flow.PlaceInColumn(radioColumn, radioIndex++, perLine);
                if (ImGui::RadioButton(c.text.c_str(), c.checked)) {
                    clicked.id = c.id;
                }
                break;
            case ControlKind::CheckBox: {
                flow.Break();
                bool value = c.checked;
                if (ImGui::Checkbox(c.text.c_str(), &value)) {
                    clicked.id = c.id;
                }
                break;
            }
            case ControlKind::ComboBox: {
                flow.Break();
                // As wide as the window: a file name is read whole or not at all.
                ImGui::SetNextItemWidth(-FLT_MIN);
                const char* preview = c.selection >= 0 && c.selection < static_cast<int>(c.items.size())
                                          ? c.items[static_cast<size_t>(c.selection)].text.c_str()
                                          : "";
                if (ImGui::BeginCombo("##combo", preview)) {
                    for (size_t i = 0; i < c.items.size(); ++i) {
                        if (ImGui::Selectable(c.items[i].text.c_str(), static_cast<int>(i) == c.selection)) {
                            clicked.id = c.id;
                            clicked.comboIndex = static_cast<int>(i);
                        }
                    }
                    ImGui::EndCombo();
                }
                break;
            }
            case ControlKind::Text:
            case ControlKind::RightText:
            case ControlKind::CentredText:
                flow.Break();
                // Long lines wrap at the window's edge rather than run past it.
                ImGui::PushTextWrapPos(0.0f);
                ImGui::TextUnformatted(c.text.c_str());
                ImGui::PopTextWrapPos();
                break;
            }
            NoteControl(c, textWidth, layout);
            if (c.id == focused) {
                FrameFocus();
            }
            widest = std::max(widest, ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x);
            ImGui::EndDisabled();
            ImGui::PopID();
        }
    }
    layout.width = widest + style.WindowPadding.x + kFocusGap + kFocusThickness;
    layout.height = ImGui::GetCursorPosY() + style.WindowPadding.y;
    return clicked;
}

// One frame of the dialog: the controls into ImGui, then onto the window when `present`. A frame
// that is not shown may lay the controls out at another size than the window's (`size`).
Clicked DrawFrame(SDL_Window* window, const Dialog& dialog, Layout& layout, bool present,
                  const ImVec2* size = nullptr) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(size != nullptr ? *size : viewport->Size);
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    const Clicked clicked = DrawControls(dialog, layout);
    ImGui::End();
    ImGui::Render();
    if (present) {
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(0.94f, 0.94f, 0.94f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(window);
    }
    return clicked;
}

// The room a dialog has: its owner's window (a dialog is never larger than the game's window,
// whatever size was chosen), else the screen's usable part.
ChooserRect Room(const Dialog& dialog, SDL_Window* window) {
    ChooserRect room{0, 0, kMaxWindowSize, kMaxWindowSize};
    if (dialog.owner != nullptr && dialog.owner != window) {
        SDL_GetWindowPosition(dialog.owner, &room.x, &room.y);
        SDL_GetWindowSize(dialog.owner, &room.width, &room.height);
    } else {
        SDL_Rect usable;
        const int display = SDL_GetWindowDisplayIndex(window);
        // A display that reports less than the smallest game window says nothing useful.
        if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) == 0 && usable.w >= kMinWindowWidth &&
            usable.h >= 240) {
            room = ChooserRect{usable.x, usable.y, usable.w, usable.h};
        }
    }
    room.width = std::clamp(room.width, 1, kMaxWindowSize);
    room.height = std::clamp(room.height, 1, kMaxWindowSize);
    return room;
}

// Lays the controls out unseen at the largest face whose layout fits the room (texts whole, the
// height within it), sizes the window to that and centres it over its owner (or the screen).
void FitAndPlace(SDL_Window* window, const Dialog& dialog, Layout& layout) {
    const ChooserRect room = Room(dialog, window);
    const int minWidth = std::min(kMinWindowWidth, room.width);
    int width = 0;
    int height = 0;
    for (float scale : kFontScales) {
        ImGui::GetIO().FontGlobalScale = scale;
        width = dialog.windowWidth > 0 ? std::clamp(dialog.windowWidth, minWidth, room.width) : room.width;
        ImVec2 size(static_cast<float>(width), static_cast<float>(room.height));
        DrawFrame(window, dialog, layout, false, &size);
        if (dialog.windowWidth <= 0) {
            // As narrow as the widest text allows, then laid out again at that width.
            width = std::clamp(static_cast<int>(std::ceil(layout.width)), minWidth, room.width);
            size.x = static_cast<float>(width);
            DrawFrame(window, dialog, layout, false, &size);
        }
        height = std::clamp(static_cast<int>(std::ceil(layout.height)), std::min(kMinWindowHeight, room.height),
                            room.height);
        if (!layout.cut && layout.height <= static_cast<float>(room.height)) {
            break;
        }
    }
    SDL_SetWindowSize(window, width, height);
    if (dialog.owner != nullptr && dialog.owner != window) {
        const ChooserRect placed = CentreOver(room, ChooserRect{0, 0, width, height});
        SDL_SetWindowPosition(window, placed.x, placed.y);
    } else {
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

void ReportFit(SDL_Window* window, const Dialog& dialog, const Layout& layout) {
    if (!gFitObserver) {
        return;
    }
    DialogFit fit;
    SDL_GetWindowPosition(window, &fit.window.x, &fit.window.y);
    SDL_GetWindowSize(window, &fit.window.width, &fit.window.height);
    fit.room = Room(dialog, window);
    fit.fontScale = ImGui::GetIO().FontGlobalScale;
    fit.controls = layout.controls;
    gFitObserver(fit);
}

void ReadGamepad(Dialog& dialog, GamepadKeys& keys) {
    const DialogGamepad pad = dialog.Gamepad();
    if (pad.joystickId < 0) {
        return;
    }
    Joystick& joystick = gDialogJoystick != nullptr ? *gDialogJoystick : JoystickSdl::Instance();
    JoystickState state;
    if (!joystick.Read(pad.joystickId, state)) {
        return;
    }
    for (DialogKey key : keys.Next(state.x, state.y, state.buttons, pad)) {
        if (!dialog.HasEnded()) {
            dialog.Key(key);
        }
    }
}

} // namespace

void SetDialogJoystick(Joystick* joystick) {
    gDialogJoystick = joystick;
}

void SetDialogFitObserver(std::function<void(const DialogFit&)> observer) {
    gFitObserver = std::move(observer);
}

std::vector<DialogKey> GamepadKeys::Next(std::uint16_t x, std::uint16_t y, std::uint32_t buttons,
                                         const DialogGamepad& pad) {
    auto direction = [](std::uint16_t value) { return value < 0x4000 ? -1 : value > 0xC000 ? 1 : 0; };
    auto held = [buttons](int button) { return button >= 1 && button <= 32 && (buttons >> (button - 1)) & 1u; };
    const int dx = direction(x);
    const int dy = direction(y);
    const bool press = held(pad.pressButton);
    const bool cancel = held(pad.cancelButton);
    std::vector<DialogKey> keys;
    if (!first_) {
        if (dy != 0 && dy != lastY_) {
            keys.push_back(dy < 0 ? DialogKey::Up : DialogKey::Down);
        }
        if (dx != 0 && dx != lastX_) {
            keys.push_back(dx < 0 ? DialogKey::Left : DialogKey::Right);
        }
        if (press && !lastPress_) {
            keys.push_back(DialogKey::Space);
        }
        if (cancel && !lastCancel_) {
            keys.push_back(DialogKey::Escape);
        }
    }
    first_ = false;
    lastX_ = dx;
    lastY_ = dy;
    lastPress_ = press;
    lastCancel_ = cancel;
    return keys;
}

bool RunDialogInWindow(Dialog& dialog, bool japanese, int& endCode) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        log_warning("dialog window: %s", SDL_GetError());
        return false;
    }
    // Without a window manager nobody hands the keyboard back when the dialog closes.
    SDL_Window* previousKeyboard = SDL_GetKeyboardFocus();
    SDL_Window* drawingWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext drawingContext = SDL_GL_GetCurrentContext();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    RequestGlDebugContext();
    SDL_Window* window = SDL_CreateWindow(dialog.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          dialog.windowWidth > 0 ? dialog.windowWidth : 480, 240,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        log_warning("dialog window: %s", SDL_GetError());
        if (window) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
        if (drawingWindow != nullptr && drawingContext != nullptr) {
            SDL_GL_MakeCurrent(drawingWindow, drawingContext);
        }
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    WatchGlErrors();
    SDL_GL_SetSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    LoadFonts(japanese);
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL3_Init("#version 330 core");

    dialog.OnInitDialog();
    Layout layout;
    if (!dialog.HasEnded()) {
        // Frames that are not shown measure what the controls need before the window appears.
        FitAndPlace(window, dialog, layout);
        ReportFit(window, dialog, layout);
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
    }
    GamepadKeys pad;
    Uint32 lastTimer = SDL_GetTicks();
    while (!dialog.HasEnded() && !EndOnTermination(dialog)) {
        SDL_Event event;
        while (!dialog.HasEnded() && SDL_PollEvent(&event)) {
            DialogKey key;
            if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && KeyOf(event.key, key)) {
                // The dialog's own keys do not reach ImGui, which would move a focus of its own.
                if (event.type == SDL_KEYDOWN) {
                    dialog.Key(key);
                }
                continue;
            }
            ImGui_ImplSDL2_ProcessEvent(&event);
            const bool closing = event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT &&
                                                            event.window.event == SDL_WINDOWEVENT_CLOSE);
            if (closing) {
                dialog.OnCommand(Dialog::kCancelCommand);
            }
        }
        if (!dialog.HasEnded()) {
            ReadGamepad(dialog, pad);
        }
        const bool woken = dialog.timerMilliseconds > 0 && dialog.wake != nullptr && dialog.wake->Wait(0);
        if (!dialog.HasEnded() &&
            (woken || (dialog.timerMilliseconds > 0 &&
                       SDL_GetTicks() - lastTimer >= static_cast<Uint32>(dialog.timerMilliseconds)))) {
            lastTimer = SDL_GetTicks();
            dialog.OnTimer();
        }
        if (dialog.HasEnded()) {
            break;
        }
        const Uint32 frameStart = SDL_GetTicks();
        const Clicked clicked = DrawFrame(window, dialog, layout, true);
        if (clicked.comboIndex >= 0) {
            dialog.Select(clicked.id, clicked.comboIndex);
        } else if (clicked.id >= 0) {
            dialog.SetFocus(clicked.id);
            dialog.Click(clicked.id);
        }
        const Uint32 spent = SDL_GetTicks() - frameStart;
        if (!dialog.HasEnded() && spent < kFrameMilliseconds) {
            // Input wakes it early and stays queued for the next pass.
            SDL_WaitEventTimeout(nullptr, static_cast<int>(kFrameMilliseconds - spent));
        }
    }
    dialog.OnDestroy();

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    if (previousKeyboard != nullptr) {
        SDL_RaiseWindow(previousKeyboard);
        SDL_SetWindowInputFocus(previousKeyboard);
    }
    if (drawingWindow != nullptr && drawingContext != nullptr) {
        SDL_GL_MakeCurrent(drawingWindow, drawingContext);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
    endCode = dialog.EndCode();
    return true;
}

int RunDialogModal(Dialog& dialog, bool japanese) {
    if (IsHeadless()) {
        return RunHeadless(dialog);
    }
    int code = 0;
    if (RunDialogInWindow(dialog, japanese, code)) {
        return code;
    }
    return RunHeadless(dialog);
}

} // namespace plat
