#include "Platform/DialogWindow.h"

#include "Platform/Log.h"
#include "Platform/Event.h"
#include "Platform/GlDebugOutput.h"
#include "Platform/MessageBox.h"
#include "Platform/Termination.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <map>
#include <string>
#include <vector>

namespace plat {
namespace {

constexpr int kCancelCommand = 2;
constexpr const char* kJapaneseFont = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
constexpr const char* kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A termination signal closes the dialog as the window's close button would, twice if the first
// only starts cancelling.
bool EndOnTermination(Dialog& dialog) {
    if (!TakeTerminationRequest()) {
        return false;
    }
    for (int i = 0; i < 2 && !dialog.HasEnded(); ++i) {
        dialog.OnCommand(kCancelCommand);
    }
    if (!dialog.HasEnded()) {
        dialog.EndDialog(kCancelCommand);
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
        io.Fonts->AddFontFromFileTTF(path, 16.0f, nullptr, ranges);
    } else {
        io.Fonts->AddFontDefault();
    }
}

// Draws the controls frame by frame and returns the id of a control the user clicked (and
// the combo-box index picked, if any), or -1.
struct Clicked {
    int id = -1;
    int comboIndex = -1;
};

// Buttons and radio buttons flow side by side and wrap when the line is full.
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
    void Break() { pending_ = false; }

private:
    bool pending_ = false;
};

Clicked DrawControls(const Dialog& dialog) {
    Clicked clicked;
    std::vector<std::string> groups;
    for (const DialogControl& c : dialog.Controls()) {
        bool known = false;
        for (const std::string& g : groups) {
            known = known || g == c.group;
        }
        if (!known) {
            groups.push_back(c.group);
        }
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    for (const std::string& group : groups) {
        if (!group.empty()) {
            ImGui::Separator();
            ImGui::TextUnformatted(group.c_str());
        }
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
                flow.Place(textWidth + ImGui::GetFrameHeight() + style.ItemInnerSpacing.x);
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
                ImGui::TextUnformatted(c.text.c_str());
                break;
            }
            ImGui::EndDisabled();
            ImGui::PopID();
        }
    }
    return clicked;
}

} // namespace

int RunDialogModal(Dialog& dialog, bool japanese) {
    if (IsHeadless()) {
        return RunHeadless(dialog);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        log_warning("dialog window: %s", SDL_GetError());
        return RunHeadless(dialog);
    }
    // Without a window manager nobody hands the keyboard back when the dialog closes.
    SDL_Window* owner = SDL_GetKeyboardFocus();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    RequestGlDebugContext();
    SDL_Window* window = SDL_CreateWindow(dialog.caption.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, 520, 600, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        log_warning("dialog window: %s", SDL_GetError());
        if (window) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
        return RunHeadless(dialog);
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
    Uint32 lastTimer = SDL_GetTicks();
    while (!dialog.HasEnded() && !EndOnTermination(dialog)) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            const bool closing = event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT &&
                                                            event.window.event == SDL_WINDOWEVENT_CLOSE);
            if (closing && !dialog.HasEnded()) {
                dialog.OnCommand(kCancelCommand);
            }
        }
        const bool woken = dialog.timerMilliseconds > 0 && dialog.wake != nullptr && dialog.wake->Wait(0);
        if (woken || (dialog.timerMilliseconds > 0 &&
                      SDL_GetTicks() - lastTimer >= static_cast<Uint32>(dialog.timerMilliseconds))) {
            lastTimer = SDL_GetTicks();
            dialog.OnTimer();
        }
        if (dialog.HasEnded()) {
            break;
        }
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        ImGui::SetNextWindowPos(viewport->Pos);
        ImGui::SetNextWindowSize(viewport->Size);
        ImGui::Begin("##dialog", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings);
        const Clicked clicked = DrawControls(dialog);
        ImGui::End();
        ImGui::Render();
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(0.94f, 0.94f, 0.94f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(window);
        if (clicked.comboIndex >= 0) {
            dialog.Select(clicked.id, clicked.comboIndex);
        } else if (clicked.id >= 0) {
            dialog.Click(clicked.id);
        }
    }
    dialog.OnDestroy();

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    if (owner != nullptr) {
        SDL_RaiseWindow(owner);
        SDL_SetWindowInputFocus(owner);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
    return dialog.EndCode();
}

} // namespace plat
