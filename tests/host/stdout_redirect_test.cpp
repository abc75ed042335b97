// Standard output sent to a file and put back: what was written before a
// redirect stays where it was going, a redirect inside another hands back
// to the outer one, restoring twice changes nothing, and every path that
// refuses closes what it was given.
#include "host/stdout_redirect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "host/platform.h"
#include "tests/support/own_temp_file.h"

namespace talorvex::host {
namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;

// How many of the first descriptors are open: the same afterwards when
// nothing was left open.
int openDescriptors() {
    constexpr int kLooked = 256;
    int open = 0;
    for (int descriptor = 0; descriptor < kLooked; ++descriptor) {
        const int copy = duplicateDescriptor(descriptor);
        if (copy >= 0) {
            closeDescriptor(copy);
            ++open;
        }
    }
    return open;
}

// A standard descriptor closed, or replaced by another, for the length of a
// test, then put back.
class ClosedForAWhile {
public:
    explicit ClosedForAWhile(int descriptor, int replacement = -1)
        : descriptor_(descriptor), kept_(duplicateDescriptor(descriptor)) {
        if (replacement < 0) {
            closeDescriptor(descriptor_);
        } else {
            duplicateOnto(replacement, descriptor_);
        }
    }
    ~ClosedForAWhile() {
        duplicateOnto(kept_, descriptor_);
        closeDescriptor(kept_);
    }
    ClosedForAWhile(const ClosedForAWhile&) = delete;
    ClosedForAWhile& operator=(const ClosedForAWhile&) = delete;

private:
    int descriptor_;
    int kept_;
};

// Standard output sent to the file at path for a test to read back, what
// was written before going where it was going; null if that failed.
std::unique_ptr<StdoutRedirect> redirectForTheTest(const std::string& path) {
    std::fflush(stdout);
    std::string error;
    auto redirect = StdoutRedirect::toFile(path, error);
    EXPECT_NE(redirect, nullptr) << error;
    return redirect;
}

TEST(StdoutRedirectTest, ARedirectInsideAnotherHandsBackToItAndLeavesNothingOpen) {
    const std::string outerPath = testing::ownTempFile("outer");
    const std::string innerPath = testing::ownTempFile("inner");
    const std::string laterPath = testing::ownTempFile("later");
    auto outer = redirectForTheTest(outerPath);
    ASSERT_NE(outer, nullptr);
    const int openBefore = openDescriptors();

    std::printf("[outer, unflushed]");  // no line end: still in the buffer
    std::string error;
    auto inner = StdoutRedirect::toFile(innerPath, error);
    ASSERT_NE(inner, nullptr) << error;
    std::printf("[inner]");
    std::FILE* original = inner->openOriginal();
    ASSERT_NE(original, nullptr);
    writeText(original, "[outer, through the original]");
    std::fclose(original);
    inner->restore();
    EXPECT_EQ(openDescriptors(), openBefore);

    // The descriptor the inner redirect gave back is the next one opened: a
    // second restore must not send standard output to it.
    const int later = openForWriting(laterPath);
    inner->restore();
    std::printf("[outer again]");
    std::FILE* afterRestore = inner->openOriginal();  // standard output as it now is
    ASSERT_NE(afterRestore, nullptr);
    std::fflush(stdout);
    writeText(afterRestore, "[outer, through the restored one]");
    std::fclose(afterRestore);
    closeDescriptor(later);
    inner.reset();
    EXPECT_EQ(openDescriptors(), openBefore);
    outer->restore();

    EXPECT_EQ(testing::readFile(outerPath),
              "[outer, unflushed][outer, through the original][outer again][outer, through the restored one]");
    EXPECT_EQ(testing::readFile(innerPath), "[inner]");
    EXPECT_EQ(testing::readFile(laterPath), "");
}

// A pause sends standard output nowhere until it is resumed, asked twice
// or not; what is written through goes out after what the buffer held; a
// restore ends the pause first. Nothing is left open.
TEST(StdoutRedirectTest, APauseIsTakenOnceAndEndsWithTheRedirect) {
    const std::string path = testing::ownTempFile("paused");
    auto redirect = redirectForTheTest(path);
    ASSERT_NE(redirect, nullptr);
    const int openBefore = openDescriptors();
    std::printf("[before]");
    EXPECT_TRUE(redirect->pause());
    std::printf("[hidden]");
    EXPECT_TRUE(redirect->pause());
    std::printf("[hidden again]");
    redirect->resume();
    EXPECT_EQ(openDescriptors(), openBefore);
    std::printf("[buffered]");
    EXPECT_TRUE(redirect->writeThrough("[through]"));
    EXPECT_TRUE(redirect->pause());
    std::printf("[hidden at the end]");
    redirect->restore();
    EXPECT_EQ(openDescriptors(), openBefore - 1) << "the redirect's copy of standard output is given back too";
    std::fflush(stdout);
    EXPECT_EQ(testing::readFile(path), "[before][buffered][through]");
}

TEST(StdoutRedirectTest, ARefusedRedirectSaysWhyLeavesStandardOutputAndClosesWhatItWasGiven) {
    const std::string outerPath = testing::ownTempFile("outer");
    const std::string targetPath = testing::ownTempFile("target");
    auto outer = redirectForTheTest(outerPath);
    ASSERT_NE(outer, nullptr);
    const int openBefore = openDescriptors();
    std::string error;

    const std::string missing = testing::ownTempFile("no such folder") + "/trace.txt";
    EXPECT_EQ(StdoutRedirect::toFile(missing, error), nullptr);
    EXPECT_EQ(error, "cannot open " + missing + ": No such file or directory");
    EXPECT_EQ(openDescriptors(), openBefore);

    // No descriptor at all cannot take standard output, whether given as
    // none or as a file never opened.
    EXPECT_EQ(StdoutRedirect::toDescriptor(-1, "nothing", error), nullptr);
    EXPECT_EQ(error, "cannot redirect standard output to nothing: Bad file descriptor");
    EXPECT_EQ(StdoutRedirect::toOutput(OutputFile{}, "no file", error), nullptr);
    EXPECT_EQ(error, "cannot redirect standard output to no file: Bad file descriptor");
    EXPECT_EQ(openDescriptors(), openBefore);

    // Standard output itself closed: there is nothing to redirect, and the
    // file the redirect was given is closed all the same.
    const int target = openForWriting(targetPath);
    std::unique_ptr<StdoutRedirect> withoutOutput;
    {
        const ClosedForAWhile closed(kStandardOutput);
        withoutOutput = StdoutRedirect::toDescriptor(target, targetPath, error);
    }
    EXPECT_EQ(withoutOutput, nullptr);
    EXPECT_EQ(error, "cannot redirect standard output to " + targetPath + ": Bad file descriptor");
    EXPECT_EQ(openDescriptors(), openBefore);

    std::printf("[still the outer file]");
    outer->restore();
    EXPECT_EQ(testing::readFile(outerPath), "[still the outer file]");
}

TEST(StdoutRedirectTest, AnOriginalOpenedForReadingGivesNoStreamAndLeavesNothingOpen) {
    const std::string readPath = testing::ownTempFile("read");
    const std::string tracePath = testing::ownTempFile("trace");
    std::fclose(std::fopen(readPath.c_str(), "w"));
    std::FILE* forReading = std::fopen(readPath.c_str(), "r");
    ASSERT_NE(forReading, nullptr);
    std::fflush(stdout);
    {
        const ClosedForAWhile replaced(kStandardOutput, fileno(forReading));
        std::string error;
        auto redirect = StdoutRedirect::toFile(tracePath, error);
        ASSERT_NE(redirect, nullptr) << error;
        // With standard input closed too, the copy the stream was to write
        // to is descriptor 0.
        const ClosedForAWhile closed(kStandardInput);
        const int openBefore = openDescriptors();
        std::FILE* original = redirect->openOriginal();
        if (original != nullptr) {
            std::fclose(original);  // a C runtime that does not check a descriptor's access
        }
        EXPECT_EQ(openDescriptors(), openBefore);
    }
    std::fclose(forReading);
}

// Files opened as text, as a C runtime on Windows opens them by default,
// would turn every line end into two bytes.
TEST(StdoutRedirectTest, LineEndsReachFilesOpenedAsTextAsWritten) {
    const std::string shownPath = testing::ownTempFile("shown");
    const std::string tracePath = testing::ownTempFile("trace");
    std::FILE* shown = std::fopen(shownPath.c_str(), "w");
    std::FILE* trace = std::fopen(tracePath.c_str(), "w");
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(trace, nullptr);
    std::fflush(stdout);
    {
        const ClosedForAWhile replaced(kStandardOutput, fileno(shown));
        std::string error;
        auto redirect = StdoutRedirect::toDescriptor(duplicateDescriptor(fileno(trace)), tracePath, error);
        ASSERT_NE(redirect, nullptr) << error;
        std::printf("traced\n");
        std::FILE* original = redirect->openOriginal();
        ASSERT_NE(original, nullptr);
        writeText(original, "shown\n");
        std::fclose(original);
    }
    std::fclose(shown);
    std::fclose(trace);
    EXPECT_EQ(testing::readFile(tracePath), "traced\n");
    EXPECT_EQ(testing::readFile(shownPath), "shown\n");
}

TEST(StdoutRedirectTest, WorksWithStandardInputClosed) {
    // Descriptor 0 is then the first one free: the file opens as it, or
    // standard output is saved in it, or a copy of the original is made in
    // it, or a pause opens the null device as it.
    const std::string outerPath = testing::ownTempFile("outer");
    const std::string openedPath = testing::ownTempFile("opened");
    const std::string givenPath = testing::ownTempFile("given");
    auto outer = redirectForTheTest(outerPath);
    ASSERT_NE(outer, nullptr);
    std::string error;
    const int given = openForWriting(givenPath);
    {
        const ClosedForAWhile closed(kStandardInput);
        auto opened = StdoutRedirect::toFile(openedPath, error);
        ASSERT_NE(opened, nullptr) << error;
        std::printf("[opened]");
        std::FILE* original = opened->openOriginal();
        ASSERT_NE(original, nullptr);
        writeText(original, "[outer, through the original of the opened]");
        std::fclose(original);
        EXPECT_TRUE(opened->pause()) << "the null device opened as descriptor 0";
        std::printf("[hidden]");
        opened->resume();
        std::printf("[back]");
        opened->restore();

        auto saved = StdoutRedirect::toDescriptor(given, givenPath, error);
        ASSERT_NE(saved, nullptr) << error;
        std::printf("[given]");
        original = saved->openOriginal();
        ASSERT_NE(original, nullptr);
        writeText(original, "[outer, through the original of the given]");
        std::fclose(original);
        saved->restore();

        EXPECT_EQ(StdoutRedirect::toDescriptor(-1, "nothing", error), nullptr);
        const int firstFree = duplicateDescriptor(kStandardOutput);
        closeDescriptor(firstFree);
        EXPECT_EQ(firstFree, kStandardInput) << "a refused redirect left its copy of standard output open";
    }
    outer->restore();
    EXPECT_EQ(testing::readFile(openedPath), "[opened][back]");
    EXPECT_EQ(testing::readFile(givenPath), "[given]");
    EXPECT_EQ(testing::readFile(outerPath),
              "[outer, through the original of the opened][outer, through the original of the given]");
}

}  // namespace
}  // namespace talorvex::host
