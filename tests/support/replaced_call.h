// An entry of a door's table of system calls replaced for a test, and put
// back when the test's scope ends, whether it passed or not.
#pragma once

namespace talorvex::testing {

template <class Table, class Function>
class ReplacedCall {
public:
    ReplacedCall(Table& table, Function Table::*entry, Function replacement)
        : table_(table), entry_(entry), kept_(table.*entry) {
        table.*entry = replacement;
    }
    ~ReplacedCall() { table_.*entry_ = kept_; }
    ReplacedCall(const ReplacedCall&) = delete;
    ReplacedCall& operator=(const ReplacedCall&) = delete;

private:
    Table& table_;
    Function Table::*entry_;
    Function kept_;
};

}  // namespace talorvex::testing
