// File drag-and-drop in a real window: another program's files dragged over
// the web view are the shell's (window events, nothing for the page); other
// drags, and every drag when the shell's handling is off, are the page's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gui_support.hpp"
#include "trellis/window_event.hpp"

namespace larkspan::guitest {
namespace {

using trellis::DragDropEvent;
using trellis::DragDropKind;

// Where the test window sits; with no window manager the position holds.
constexpr int kWindowX = 300;
constexpr int kWindowY = 0;
// A point well inside the web view (below the menu bar), relative to the window.
constexpr int kTargetX = 300;
constexpr int kTargetY = 250;

constexpr std::string_view kRecordPageDrags = R"(
  window.__pageDrags = [];
  for (const type of ['dragenter', 'dragover', 'drop'])
    document.addEventListener(type, (event) => {
      event.preventDefault();
      if (!window.__pageDrags.includes(type)) window.__pageDrags.push(type);
    });
  return true;)";

std::string kindName(DragDropKind kind) {
  switch (kind) {
    case DragDropKind::Enter: return "enter";
    case DragDropKind::Over: return "over";
    case DragDropKind::Drop: return "drop";
    case DragDropKind::Leave: return "leave";
  }
  return "?";
}

// The kinds in order, "over" left out (how many moves are reported depends
// on timing): "enter drop".
std::string story(const std::vector<DragDropEvent>& events) {
  std::string text;
  for (const DragDropEvent& event : events)
    if (event.kind != DragDropKind::Over) text += (text.empty() ? "" : " ") + kindName(event.kind);
  return text;
}

class GuiFileDrop : public ::testing::Test {
 protected:
  void TearDown() override {
    source_.reset();
    harness_.reset();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  void open(bool shellHandlesDrops) {
    window_ = testWindow("main", std::string(kStartPage));
    window_.x = kWindowX;
    window_.y = kWindowY;
    window_.width = 600;
    window_.height = 400;
    window_.dragDropEnabled = shellHandlesDrops;
    harness_.emplace(larkspanContext({window_}), larkspan::builder());
    ASSERT_TRUE(harness_->ok()) << harness_->error();
    ASSERT_TRUE(harness_->waitForLoad("main", kStartPage));
    harness_->runtime().listenWindowEvents([this](const trellis::Window& window, const trellis::WindowEvent& event) {
      EXPECT_EQ(window.label(), "main");
      events_.push_back(std::get<DragDropEvent>(event));
    });
    auto recording = harness_->call("main", kRecordPageDrags);
    ASSERT_TRUE(recording.has_value()) << recording.error();
    auto id = xWindowId(*harness_, window_.title);
    ASSERT_TRUE(id.has_value()) << id.error();
    xid_ = *id;
  }

  // Two files, one with a blank and a non-ASCII letter in its name.
  void makeFiles() {
    folder_ = std::filesystem::temp_directory_path() / ("larkspan-drop-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    for (const char* name : {"report.csv", "notes ü.txt"}) {
      const auto path = folder_ / name;
      std::ofstream(path) << "content\n";
      files_.push_back(path.string());
    }
  }

  // Starts the drag source with `args` ("--files" PATH... or "--text" TEXT).
  void startSource(std::vector<std::string> args) {
    std::vector<std::string> argv{"/usr/bin/python3",
                                  std::string(LARKSPAN_SOURCE_DIR) + "/tools/testpages/drag_source.py",
                                  uniqueTitle("drag source")};
    argv.insert(argv.end(), args.begin(), args.end());
    auto child = ChildProcess::start(argv);
    ASSERT_TRUE(child.has_value()) << child.error();
    source_.emplace(std::move(*child));
    std::optional<std::string> line;
    ASSERT_TRUE(
        harness_->runUntil([&] { return (line = source_->readLine(0ms)).has_value() || source_->poll(); }, 20s));
    ASSERT_TRUE(line && line->starts_with("ready ")) << source_->output();
    std::istringstream(line->substr(6)) >> sourceX_ >> sourceY_;
  }

  // Presses on the source, moves into the web view and across it, then
  // either releases there or goes back to the source and releases there.
  void drag(bool dropOnView) {
    std::vector<std::string> argv{"xdotool",
                                  "mousemove", std::to_string(sourceX_), std::to_string(sourceY_),
                                  "sleep", "0.2",
                                  "mousedown", "1",
                                  "mousemove_relative", "12", "12",
                                  "sleep", "0.3",
                                  "mousemove", "--window", xid_, std::to_string(kTargetX), std::to_string(kTargetY),
                                  "sleep", "0.6",
                                  "mousemove", "--window", xid_, std::to_string(kTargetX + 10),
                                  std::to_string(kTargetY + 10),
                                  "sleep", "0.6"};
    if (!dropOnView) {
      for (const std::string& arg : {std::string("mousemove"), std::to_string(sourceX_), std::to_string(sourceY_),
                                     std::string("sleep"), std::string("0.6")})
        argv.push_back(arg);
    }
    argv.insert(argv.end(), {"mouseup", "1"});
    auto result = runTool(*harness_, argv, 20s);
    ASSERT_TRUE(result.has_value()) << result.error();
    ASSERT_EQ(result->status, 0) << result->output;
    // What the drag caused reaches the page and the shell shortly after.
    harness_->runFor(800ms);
  }

  nlohmann::json pageDrags() {
    auto drags = harness_->call("main", "return window.__pageDrags;");
    EXPECT_TRUE(drags.has_value()) << drags.error();
    return drags.value_or(nlohmann::json());
  }
  std::string pageAddress() {
    return harness_->call("main", "return location.href;").value_or(nlohmann::json("")).get<std::string>();
  }

  trellis::WindowSettings window_;
  std::optional<Harness> harness_;
  std::optional<ChildProcess> source_;
  std::string xid_;
  int sourceX_ = 0, sourceY_ = 0;
  std::filesystem::path folder_;
  std::vector<std::string> files_;
  std::vector<DragDropEvent> events_;
};

TEST_F(GuiFileDrop, DroppedFilesAreReportedAndKeptFromThePage) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  makeFiles();
  ASSERT_NO_FATAL_FAILURE(startSource({"--files", files_[0], files_[1]}));
  ASSERT_NO_FATAL_FAILURE(drag(true));

  ASSERT_EQ(story(events_), "enter drop");
  EXPECT_EQ(events_.front().paths, files_);
  const DragDropEvent& dropped = events_.back();
  EXPECT_EQ(dropped.paths, files_);
  // The drop point relative to the web view: x as in the window, y less the menu bar's height.
  EXPECT_EQ(dropped.position.x, kTargetX + 10);
  EXPECT_GT(dropped.position.y, kTargetY + 10 - 60);
  EXPECT_LT(dropped.position.y, kTargetY + 10);
  for (const DragDropEvent& event : events_) {
    if (event.kind == DragDropKind::Over) {
      EXPECT_TRUE(event.paths.empty());
    }
  }

  EXPECT_EQ(pageDrags(), nlohmann::json::array());
  EXPECT_EQ(pageAddress(), kStartPage);
}

TEST_F(GuiFileDrop, FilesDraggedAwayAgainLeave) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  makeFiles();
  ASSERT_NO_FATAL_FAILURE(startSource({"--files", files_[0]}));
  ASSERT_NO_FATAL_FAILURE(drag(false));

  EXPECT_EQ(story(events_), "enter leave");
  EXPECT_EQ(events_.front().paths, std::vector<std::string>{files_[0]});
  EXPECT_TRUE(events_.back().paths.empty());
  EXPECT_EQ(pageDrags(), nlohmann::json::array());
}

TEST_F(GuiFileDrop, TextDragsStayThePages) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  ASSERT_NO_FATAL_FAILURE(startSource({"--text", "plain words"}));
  ASSERT_NO_FATAL_FAILURE(drag(true));

  EXPECT_TRUE(events_.empty()) << story(events_);
  EXPECT_EQ(pageDrags(), nlohmann::json::array({"dragenter", "drop"}));
}

TEST_F(GuiFileDrop, WithTheShellsHandlingOffThePageGetsFileDrags) {
  ASSERT_NO_FATAL_FAILURE(open(false));
  makeFiles();
  ASSERT_NO_FATAL_FAILURE(startSource({"--files", files_[0]}));
  ASSERT_NO_FATAL_FAILURE(drag(true));

  EXPECT_TRUE(events_.empty()) << story(events_);
  EXPECT_EQ(pageDrags(), nlohmann::json::array({"dragenter", "drop"}));
  EXPECT_EQ(pageAddress(), kStartPage);
}

}  // namespace
}  // namespace larkspan::guitest
