// The New Items window: the open modules as the project manager shows them (a list that
// scrolls; Enter or a double click on a project makes it the active one), the repository page
// and its items ("name - author"), the selected item's comment, what the last pick changed on
// disk, and the IDE's messages (warnings and errors, as they come). Enter or a double click
// picks the selected item; Esc, q, the Close button or the close box leave. Every list keeps
// its size whatever it holds, so the window fits the same screen for a group of any size. A
// vcl form built in code. Uses vcl/ and ide/.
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

  NewItemsWindow(std::vector<ide::RepositoryItem> items, ProjectLines projects, PickHandler pick);
  ~NewItemsWindow();
  NewItemsWindow(const NewItemsWindow&) = delete;
  NewItemsWindow& operator=(const NewItemsWindow&) = delete;

  // Shows the window until the user leaves it.
  int ShowModal();
  void SetActivate(ActivateHandler activate) { activate_ = std::move(activate); }
  // A message for the messages pane (code-page text); the pane shows the latest.
  void AddMessage(const rtl::AnsiString& line);
  vcl::TForm& Form() { return *form_; }

 private:
  friend class NewItemsList;
  void Layout();
  void ShowSelection();
  void PickSelected();
  void ActivateSelected();
  void FillProjects();

  std::vector<ide::RepositoryItem> items_;
  ProjectLines projects_;
  PickHandler pick_;
  ActivateHandler activate_;
  std::vector<rtl::AnsiString> status_;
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
