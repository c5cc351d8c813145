// The New Items window: the open modules as the project manager shows them (a list that
// scrolls; Enter or a double click on a project makes it the active one), the repository page
// and its items ("name - author"), the selected item's comment, what the last pick changed on
// disk, and the IDE's messages (warnings and errors, as they come). Enter or a double click
// picks the selected item; Ctrl+S (or Shift+Ctrl+S) saves all; Esc, q, the Close button or the
// close box leave, once the close query lets them. Every list keeps its size whatever it holds
// and the window one layout whatever the pick or the messages hold, so it fits the same screen
// for a group of any size. A vcl form built in code. Uses vcl/ and ide/.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/Ide.h"
#include "vcl/Forms.h"

namespace app {

class NewItemsList;

class NewItemsWindow {
 public:
  // Runs the picked item and returns what to show about it afterwards (code-page lines).
  using PickHandler = std::function<std::vector<rtl::AnsiString>(const ide::RepositoryItem&)>;
  // Reads the project lines again after each pick.
  using ProjectLines = std::function<std::vector<rtl::AnsiString>()>;

  // Makes the project on that row of the project lines the active one.
  using ActivateHandler = std::function<void(int row)>;
  // Saves the open projects and returns what to show about it (code-page lines).
  using SaveAllHandler = std::function<std::vector<rtl::AnsiString>()>;
  // Asked before the window closes; false keeps it open.
  using CloseQuery = std::function<bool()>;

  NewItemsWindow(std::vector<ide::RepositoryItem> items, ProjectLines projects, PickHandler pick);
  ~NewItemsWindow();
  NewItemsWindow(const NewItemsWindow&) = delete;
  NewItemsWindow& operator=(const NewItemsWindow&) = delete;

  // Shows the window until the user leaves it.
  int ShowModal();
  void SetActivate(ActivateHandler activate) { activate_ = std::move(activate); }
  void SetSaveAll(SaveAllHandler saveAll) { saveAll_ = std::move(saveAll); }
  void SetCloseQuery(CloseQuery query) { closeQuery_ = std::move(query); }
  // Whether a project is open: without one the hint line says how to open one.
  void SetHasProjects(bool any);
  // A message for the messages pane (code-page text); the pane shows the latest.
  void AddMessage(const rtl::AnsiString& line);
  vcl::TForm& Form() { return *form_; }

 private:
  friend class NewItemsList;
  friend class NewItemsButton;
  // Ctrl+S and Shift+Ctrl+S, wherever the focus is; true when it was one of them.
  bool SaveAllKey(vcl::TVirtualKey key, vcl::TShiftState shift);
  void Layout();
  void ShowSelection();
  void PickSelected();
  // Back in front after a command that may have shown windows over it: the lists again, and
  // the line told over the screen's last row cleared.
  void InFrontAgain();
  void ActivateSelected();
  void FillProjects();
  // The messages as the pane's rows, each wrapped to `columns`.
  void WrapMessages(int columns);
  // Lays the window out again when the pane was drawn at another width than its lines were
  // wrapped to; true when it did.
  bool Rewrap();

  std::vector<ide::RepositoryItem> items_;
  ProjectLines projects_;
  PickHandler pick_;
  ActivateHandler activate_;
  SaveAllHandler saveAll_;
  CloseQuery closeQuery_;
  std::vector<rtl::AnsiString> status_;
  std::vector<rtl::AnsiString> messages_;
  int wrappedAt_ = 0;  // the pane's drawn width the lines were wrapped to (0: as laid out)
  std::unique_ptr<vcl::TForm> form_;
  vcl::TLabel* lbProjects_ = nullptr;
  NewItemsList* lstProjects_ = nullptr;
  vcl::TLabel* lbMessages_ = nullptr;
  NewItemsList* lstMessages_ = nullptr;
  vcl::TLabel* lbPage_ = nullptr;
  NewItemsList* lstItems_ = nullptr;
  vcl::TLabel* lbComment_ = nullptr;
  vcl::TLabel* lbStatus_ = nullptr;
  vcl::TLabel* lbHelp_ = nullptr;
  vcl::TButton* btnClose_ = nullptr;
};

}  // namespace app
