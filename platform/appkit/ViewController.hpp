#pragma once
// A screen: a controller that owns a view (made on first use, then viewDidLoad()), a parent, and
// children at fixed indexes. The containers that show and hide its view call the appearance
// hooks; the controller calls none of them itself.

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class ViewController {
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, loaded on first access: loadView(), then viewDidLoad().
    QWidget* view();
    bool isViewLoaded() const { return bool(view_); }
    // Replaces the view; the controller owns it unless a container has taken it into its own.
    void setView(QWidget* view);

    ViewController* parent() const { return parent_; }
    const std::vector<std::unique_ptr<ViewController>>& children() const { return children_; }
    // The child at a fixed index; nullptr when there is none.
    ViewController* child(std::size_t index) const;
    ViewController* addChild(std::unique_ptr<ViewController> child);
    ViewController* insertChild(std::unique_ptr<ViewController> child, std::size_t at);
    std::unique_ptr<ViewController> removeChild(std::size_t at);

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    virtual void loadView();
    virtual void viewDidLoad();
    virtual void viewWillAppear();
    virtual void viewDidAppear();
    virtual void viewWillDisappear();
    virtual void viewDidDisappear();

private:
    QPointer<QWidget> view_;
    ViewController* parent_ = nullptr;
    std::vector<std::unique_ptr<ViewController>> children_;
    std::string title_;
    bool loading_ = false;
};
