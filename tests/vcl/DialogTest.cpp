// Message boxes: caption by kind, the keys that close them, the result, the log line, and that
// the box is freed on every path.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "support/Throws.h"
#include "vcl/Dialogs.h"

using namespace vcl;
using namespace vcltest;

namespace {

TEST(MessageDlgTest, CaptionByKindAndTheKeysThatCloseAnOkBox) {
  struct Row {
    TMsgDlgType type;
    const char* caption;
    const char* icon;
  };
  const Row kinds[] = {{mtInformation, "Information", "i"},
                       {mtError, "Error", "X"},
                       {mtWarning, "Warning", "!"},
                       {mtConfirmation, "Confirmation", "?"}};
  const InputEvent closers[] = {Key(VK_RETURN), Key(VK_SPACE), Key(VK_ESCAPE), Char(" "),
                                ClickControlInput{"OK"}};
  for (const Row& kind : kinds) {
    for (const InputEvent& closer : closers) {
      SCOPED_TRACE(std::string(kind.caption) + " closed by event " +
                   std::to_string(closer.index()));
      const std::int64_t before = LiveComponents();
      StepScope s({[&](TCustomForm& front) {
                     auto& box = dynamic_cast<TMessageForm&>(front);
                     EXPECT_EQ(box.Caption(), kind.caption);
                     EXPECT_EQ(box.Icon->Caption(), kind.icon);
                     ASSERT_NE(box.ActiveControl(), nullptr);
                     EXPECT_EQ(box.ActiveControl()->Name(), "OK");
                     EXPECT_EQ(box.BorderStyle, bsDialog);
                   },
                   closer});
      EXPECT_EQ(MessageDlg("Nothing to save!", kind.type, {mbOK}, 0), mrOk);
      EXPECT_EQ(s.log, std::vector<std::string>{std::string("Box shown: ") + kind.caption +
                                                ": Nothing to save!"});
      EXPECT_EQ(LiveComponents(), before);
    }
  }
}

TEST(MessageDlgTest, LineBreaksOfTheTextAreShownAsSlashesInTheLog) {
  StepScope s({Key(VK_RETURN)});
  MessageDlg("first\nsecond\r\nthird", mtInformation, {mbOK}, 0);
  EXPECT_EQ(s.log, std::vector<std::string>{"Box shown: Information: first / second / third"});
}

TEST(MessageDlgTest, ABoxWithSeveralButtons) {
  struct Row {
    InputEvent event;
    int result;
  };
  const Row rows[] = {
      {Key(VK_ESCAPE), mrNo},    {Key(VK_RETURN), mrYes}, {Key(VK_TAB), -1},  // then Enter on No
      {Key('N', {ssAlt}), mrNo}, {Char("n"), mrNo},  // the bare letter, with Yes focused
      {Char("Y"), mrYes},        {Key('N'), mrNo}};
  for (const Row& r : rows) {
    std::vector<Step> steps{r.event};
    if (r.result == -1) steps.push_back(Key(VK_RETURN));
    StepScope s(std::move(steps));
    EXPECT_EQ(MessageDlg("Replace it?", mtConfirmation, {mbYes, mbNo}, 0),
              r.result == -1 ? mrNo : r.result);
  }
}

// A box whose default is No: it has the focus and Enter and Esc answer No (the close box
// cancels); Yes takes its accelerator or a click.
TEST(MessageDlgTest, ABoxWithNoAsItsDefault) {
  struct Row {
    InputEvent event;
    int result;
  };
  const Row rows[] = {{Key(VK_RETURN), mrNo},
                      {Key(VK_ESCAPE), mrNo},
                      {CloseBoxInput{}, mrCancel},
                      {Key('Y', {ssAlt}), mrYes},
                      {ClickControlInput{"Yes"}, mrYes}};
  for (const Row& r : rows) {
    SCOPED_TRACE("event " + std::to_string(r.event.index()));
    StepScope s({[](TCustomForm& front) {
                   ASSERT_NE(front.ActiveControl(), nullptr);
                   EXPECT_EQ(front.ActiveControl()->Name(), "No");
                   EXPECT_TRUE(dynamic_cast<TButton&>(*front.FindComponent("No")).Default);
                   EXPECT_FALSE(dynamic_cast<TButton&>(*front.FindComponent("Yes")).Default);
                 },
                 r.event});
    EXPECT_EQ(MessageDlg("Save it anyway?", mtWarning, {mbYes, mbNo}, 0, mbNo), r.result);
  }
}

TEST(MessageDlgTest, TheBoxIsFreedWhenTheInputRunsOut) {
  const std::int64_t before = LiveComponents();
  StepScope s({});
  EXPECT_EQ(testsupport::ThrownMessage<EInputExhausted>(
                [&] { MessageDlg("Cann't Delete file C:\\x.manifest", mtError, {mbOK}, 0); }),
            "the key script ran out while the window \"Error\" was waiting");
  EXPECT_EQ(LiveComponents(), before);
  EXPECT_TRUE(Screen->ModalStack().empty());
}

TEST(MessageDlgTest, ALongTextIsWrappedToAReasonableWidth) {
  const std::string text(300, 'w');
  StepScope s({[&](TCustomForm& front) {
                 auto& box = dynamic_cast<TMessageForm&>(front);
                 EXPECT_TRUE(box.Message->WordWrap);
                 EXPECT_LE(box.ClientWidth(), 600);
                 EXPECT_GE(box.Message->Height, 4 * box.Message->Font.CharHeight());
               },
               Key(VK_RETURN)});
  MessageDlg(text, mtInformation, {mbOK}, 0);
}

TEST(ApplicationTest, ShowExceptionWithoutAFrontEndOnlyLogs) {
  std::vector<std::string> log;
  Application->OnLog = [&](const std::string& line) { log.push_back(line); };
  Application->ShowException(rtl::Exception("boom"));
  Application->OnLog = nullptr;
  EXPECT_EQ(log, std::vector<std::string>{"Error: boom"});
}

}  // namespace
