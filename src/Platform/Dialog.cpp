#include "Platform/Dialog.h"

namespace plat {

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

void Dialog::EndDialog(int code) {
    ended_ = true;
    endCode_ = code;
}

} // namespace plat
