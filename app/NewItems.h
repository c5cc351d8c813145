// The New Items window: the open modules as the project manager shows them, the repository
// page and its items ("name - author"), the selected item's comment, and what the last pick
// changed on disk. Enter or a double click picks the selected item; Esc, q, the Close button or
// the close box leave. A vcl form built in code. Uses vcl/ and ide/.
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

  NewItemsWindow(std::vector<ide::RepositoryItem> items, ProjectLines projects, PickHandler pick);
  ~NewItemsWindow();
  NewItemsWindow(const NewItemsWindow&) = delete;
  NewItemsWindow& operator=(const NewItemsWindow&) = delete;

  // Shows the window until the user leaves it.
  int ShowModal();
  vcl::TForm& Form() { return *form_; }

 private:
  friend class NewItemsList;
  void Layout();
  void ShowSelection();
  void PickSelected();

  std::vector<ide::RepositoryItem> items_;
  ProjectLines projects_;
  PickHandler pick_;
  std::vector<rtl::AnsiString> status_;
  std::unique_ptr<vcl::TForm> form_;
  vcl::TLabel* lbProjects_ = nullptr;
  vcl::TLabel* lbPage_ = nullptr;
  NewItemsList* lstItems_ = nullptr;
  vcl::TLabel* lbComment_ = nullptr;
  vcl::TLabel* lbStatus_ = nullptr;
  vcl::TLabel* lbHelp_ = nullptr;
  vcl::TButton* btnClose_ = nullptr;
};

}  // namespace app
