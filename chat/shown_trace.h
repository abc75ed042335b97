// The module's trace shown on the terminal the person types at, as the
// conversation asks it before each prompt.
#pragma once

namespace talorvex::chat {

class ShownTrace {
public:
    // Returns once the terminal shows what the module has traced so far.
    virtual void catchUp() = 0;

protected:
    ~ShownTrace() = default;
};

}  // namespace talorvex::chat
