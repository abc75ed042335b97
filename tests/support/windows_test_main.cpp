// The Windows suite's main. GoogleTest also hands every failure and skip to
// OutputDebugString, for a debugger's window; that raises a debug-print
// exception, and in 32-bit wine under qemu-i386 a process that has raised
// one crashes as it exits (wine then reports an unexpected trap, or loses its
// connection to the wine server), after its last test and before the
// summary. Here the results are printed as usual and nothing goes to the
// debugger.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// GoogleTest's own printer for everything but the results of test parts,
// which it would also send to the debugger.
class PrinterWithoutDebugger final : public testing::TestEventListener {
public:
    explicit PrinterWithoutDebugger(testing::TestEventListener* printer) : printer_(printer) {}

    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (result.type() == testing::TestPartResult::kSuccess) {
            return;
        }
        const char* kind = result.type() == testing::TestPartResult::kSkip ? "Skipped" : "Failure";
        if (result.file_name() != nullptr) {
            std::printf("%s:%d: %s\n%s\n", result.file_name(), result.line_number(), kind, result.message());
        } else {
            std::printf("unknown file: %s\n%s\n", kind, result.message());
        }
        std::fflush(stdout);
    }

    void OnTestProgramStart(const testing::UnitTest& test) override { printer_->OnTestProgramStart(test); }
    void OnTestIterationStart(const testing::UnitTest& test, int iteration) override {
        printer_->OnTestIterationStart(test, iteration);
    }
    void OnEnvironmentsSetUpStart(const testing::UnitTest& test) override { printer_->OnEnvironmentsSetUpStart(test); }
    void OnEnvironmentsSetUpEnd(const testing::UnitTest& test) override { printer_->OnEnvironmentsSetUpEnd(test); }
    void OnTestSuiteStart(const testing::TestSuite& suite) override { printer_->OnTestSuiteStart(suite); }
    void OnTestStart(const testing::TestInfo& info) override { printer_->OnTestStart(info); }
    void OnTestDisabled(const testing::TestInfo& info) override { printer_->OnTestDisabled(info); }
    void OnTestEnd(const testing::TestInfo& info) override { printer_->OnTestEnd(info); }
    void OnTestSuiteEnd(const testing::TestSuite& suite) override { printer_->OnTestSuiteEnd(suite); }
    void OnEnvironmentsTearDownStart(const testing::UnitTest& test) override {
        printer_->OnEnvironmentsTearDownStart(test);
    }
    void OnEnvironmentsTearDownEnd(const testing::UnitTest& test) override {
        printer_->OnEnvironmentsTearDownEnd(test);
    }
    void OnTestIterationEnd(const testing::UnitTest& test, int iteration) override {
        printer_->OnTestIterationEnd(test, iteration);
    }
    void OnTestProgramEnd(const testing::UnitTest& test) override { printer_->OnTestProgramEnd(test); }

private:
    std::unique_ptr<testing::TestEventListener> printer_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    // Listing the tests prints through no listener; the printer is only there
    // when the tests are run.
    if (testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer())) {
        listeners.Append(new PrinterWithoutDebugger(printer));
    }
    return RUN_ALL_TESTS();
}
