/*
 * Holds the logic that turns clicks and keys into control states and commands, with no drawing.
 * Key translates a key into a focus move or into Click, Select or a cancel command; Click and
 * Select change the control first and then call OnCommand, so a handler reads the new state. The
 * focus is stored as an id and resolved again on use, because a handler may have disabled that
 * control since. Setters given an unknown id do nothing, and queries answer false.
 */
#include "Platform/Dialog.h"

namespace plat {

namespace {

// Copied into a dialog when it is constructed, so a later change does not reach dialogs that
// already exist.
DialogGamepad gDefaultGamepad;

} // namespace

void SetDefaultDialogGamepad(const DialogGamepad& pad) {
    gDefaultGamepad = pad;
}

DialogGamepad DefaultDialogGamepad() {
    return gDefaultGamepad;
}

// The first control with the id wins. The pointer goes into the vector, so adding a control may
// invalidate it.
DialogControl* Dialog::Find(int id) {
    for (DialogControl& c : controls_) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

const DialogControl* Dialog::Find(int id) const {
    return const_cast<Dialog*>(this)->Find(id);
}

bool Dialog::IsChecked(int id) const {
    const DialogControl* c = Find(id);
    return c && c->checked;
}

void Dialog::SetCheck(int id, bool checked) {
    if (DialogControl* c = Find(id)) {
        c->checked = checked;
    }
}

bool Dialog::IsEnabled(int id) const {
    const DialogControl* c = Find(id);
    return c && c->enabled;
}

void Dialog::Enable(int id, bool enabled) {
    if (DialogControl* c = Find(id)) {
        c->enabled = enabled;
    }
}

void Dialog::SetText(int id, const std::string& text) {
    if (DialogControl* c = Find(id)) {
        c->text = text;
    }
}

bool Dialog::Click(int id) {
    DialogControl* c = Find(id);
    if (!c || !c->enabled) {
        return false;
    }
    // Clears the whole group, the clicked button included, before checking that one. Radio buttons
    // with an empty group name exclude each other too.
    if (c->kind == ControlKind::RadioButton) {
        for (DialogControl& other : controls_) {
            if (other.kind == ControlKind::RadioButton && other.group == c->group) {
                other.checked = false;
            }
        }
        c->checked = true;
    } else if (c->kind == ControlKind::CheckBox) {
        c->checked = !c->checked;
    }
    // Comes last: the handler may add controls, which could leave c dangling.
    OnCommand(id);
    return true;
}

bool Dialog::Select(int id, int index) {
    DialogControl* c = Find(id);
    if (!c || !c->enabled || c->kind != ControlKind::ComboBox || index < 0 ||
        index >= static_cast<int>(c->items.size())) {
        return false;
    }
    c->selection = index;
    OnCommand(id);
    return true;
}

bool Dialog::Focusable(const DialogControl& c) const {
    switch (c.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultButton:
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
    case ControlKind::ComboBox:
        return c.enabled;
    default:
        return false;
    }
}

int Dialog::ResolveFocus() const {
    const int count = static_cast<int>(controls_.size());
    int start = -1;
    for (int i = 0; i < count; ++i) {
        if (controls_[i].id == focus_) {
            start = i;
        }
    }
    if (start >= 0) {
        // A control that lost its use hands the focus on to the next one, as a dialog does.
        for (int k = 0; k < count; ++k) {
            // Starts at k = 0 with the stored control itself and wraps: of 4 controls with start
            // 3, it tries 3, 0, 1, 2.
            const DialogControl& c = controls_[(start + k) % count];
            if (Focusable(c)) {
                return c.id;
            }
        }
        return -1;
    }
    for (const DialogControl& c : controls_) {
        if (c.kind == ControlKind::DefaultButton && Focusable(c)) {
            return c.id;
        }
    }
    for (const DialogControl& c : controls_) {
        if (Focusable(c)) {
            return c.id;
        }
    }
    return -1;
}

int Dialog::FocusedId() const {
    return ResolveFocus();
}

bool Dialog::SetFocus(int id) {
    const DialogControl* c = Find(id);
    if (c == nullptr || !Focusable(*c)) {
        return false;
    }
    focus_ = id;
    return true;
}

void Dialog::MoveFocus(int step) {
    const int current = ResolveFocus();
    if (current < 0) {
        return;
    }
    const int count = static_cast<int>(controls_.size());
    int at = 0;
    for (int i = 0; i < count; ++i) {
        if (controls_[i].id == current) {
            at = i;
        }
    }
    for (int k = 1; k <= count; ++k) {
        // The remainder of a negative number is negative in C++, hence the added count: from 0 of
        // 5 with step -1, -1 becomes 4. The last k comes back to the starting control, so a lone
        // focusable one keeps the focus.
        const DialogControl& c = controls_[((at + step * k) % count + count) % count];
        if (Focusable(c)) {
            focus_ = c.id;
            return;
        }
    }
}

bool Dialog::Key(DialogKey key) {
    const int focused = ResolveFocus();
    // Stores the resolved focus, so it does not jump back if the earlier control is enabled again.
    focus_ = focused;
    DialogControl* c = focused >= 0 ? Find(focused) : nullptr;
    const bool combo = c != nullptr && c->kind == ControlKind::ComboBox;
    switch (key) {
    case DialogKey::Up:
    case DialogKey::Down:
        if (combo) {
            const int next = c->selection + (key == DialogKey::Down ? 1 : -1);
            // Select refuses an index out of range, so the arrows stop at both ends: Up from item
            // 0 asks for -1 and returns false.
            return next != c->selection && Select(c->id, next);
        }
        MoveFocus(key == DialogKey::Down ? 1 : -1);
        return c != nullptr;
    case DialogKey::Left:
    case DialogKey::BackTab:
        MoveFocus(-1);
        return c != nullptr;
    case DialogKey::Right:
    case DialogKey::Tab:
        MoveFocus(1);
        return c != nullptr;
    case DialogKey::Space:
        if (c == nullptr) {
            return false;
        }
        if (combo) {
            const int size = static_cast<int>(c->items.size());
            // Unlike the arrows this wraps: with 3 items, 2 goes to 0. The size test also keeps
            // the remainder from dividing by zero.
            return size > 0 && Select(c->id, (c->selection + 1) % size);
        }
        return Click(c->id);
    case DialogKey::Return:
        if (c != nullptr && (c->kind == ControlKind::PushButton || c->kind == ControlKind::DefaultButton)) {
            return Click(c->id);
        }
        for (const DialogControl& d : controls_) {
            if (d.kind == ControlKind::DefaultButton && d.enabled) {
                // Returns at once, since the handler may change the list this loop walks.
                return Click(d.id);
            }
        }
        return false;
    case DialogKey::Escape:
        // Sent directly rather than through Click, so it needs no enabled Cancel control.
        OnCommand(kCancelCommand);
        return true;
    }
    return false;
}

ChooserRect CentreOver(const ChooserRect& owner, const ChooserRect& dialog) {
    ChooserRect placed = dialog;
    // An owner at x 100, 640 wide, puts a 520 wide dialog at 100 + 60 = 160. A dialog wider than
    // its owner gets a negative offset and overhangs both sides.
    placed.x = owner.x + (owner.width - dialog.width) / 2;
    placed.y = owner.y + (owner.height - dialog.height) / 2;
    return placed;
}

// Only records the result; the loop running the dialog sees HasEnded and stops. A second call
// replaces the code.
void Dialog::EndDialog(int code) {
    ended_ = true;
    endCode_ = code;
}

} // namespace plat
