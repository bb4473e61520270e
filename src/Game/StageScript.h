#pragma once
// The stage timeline. Constructing it makes the text table readable, which is how the table is
// ready before any later global object is constructed.

class StageScript {
public:
    StageScript();
};
