#pragma once
// The key-state query the input manager needs, by Windows virtual-key code, behind an interface
// so that tests can script it.

namespace plat {

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // True while the key is held, or when it was pressed since the previous query of that key.
    virtual bool Query(int virtualKey) = 0;
};

} // namespace plat
