#include "window_registry.h"

#include "close_query.h"

#include <QList>
#include <QMdiSubWindow>
#include <QTimer>

#include <memory>

namespace {

// The area's children in the frame's own order: the top-most (active) first.
QList<QPointer<QMdiSubWindow>> childOrder(QMdiArea *area)
{
    QList<QPointer<QMdiSubWindow>> out;
    const QList<QMdiSubWindow *> stacking = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stacking.crbegin(); it != stacking.crend(); ++it)
        out.append(*it);
    return out;
}

} // namespace

QWidget *WindowRegistry::find(const QString &key) const
{
    QWidget *window = m_windows.value(key);
    if (!window)
        return nullptr;
    // A closed window is freed a moment later, but counts as gone at once. A child is given
    // WA_DeleteOnClose when it opens, and Qt takes that flag off as the close is accepted and
    // the freeing is queued; hiding alone says nothing, since a minimised child is hidden too.
    // A modal dialog is hidden once it has finished.
    const bool child = qobject_cast<QMdiSubWindow *>(window->parentWidget()) != nullptr;
    if (child ? !window->testAttribute(Qt::WA_DeleteOnClose) : window->isHidden())
        return nullptr;
    return window;
}

void WindowRegistry::addChild(QMdiArea *area, const QString &key, QWidget *window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A window that closes itself (its own close command) leaves an empty frame: free that too.
    QObject::connect(window, &QObject::destroyed, sub, &QObject::deleteLater);
    m_windows.insert(key, window);
    // The area keeps only its active child maximised. When a maximised child closes, the one that
    // comes forward is maximised too, so the clerk's windows stay full-size as they opened.
    auto maximised = std::make_shared<bool>(false);
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub, [maximised](Qt::WindowStates, Qt::WindowStates now) {
        *maximised = bool(now & Qt::WindowMaximized);
    });
    QPointer<QMdiArea> mdi(area);
    QObject::connect(sub, &QObject::destroyed, area, [mdi, maximised] {
        if (!*maximised)
            return;
        QTimer::singleShot(0, mdi, [mdi] {
            if (QMdiSubWindow *next = mdi ? mdi->activeSubWindow() : nullptr; next && !next->isMinimized())
                next->showMaximized();
        });
    });
    sub->show();
    area->setActiveSubWindow(sub);
}

void WindowRegistry::showMaximised(QWidget *window)
{
    QWidget *frame = window->parentWidget();
    if (!frame)
        return;
    if (!frame->isMaximized())
        frame->resize(frame->sizeHint().expandedTo(frame->minimumSizeHint()));
    frame->showMaximized();
}

void WindowRegistry::bringForward(QWidget *window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget())) {
        if (sub->isMinimized())
            sub->showNormal();
        // Activating the sub-window gives the focus back to the field that had it.
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        return;
    }
    window->raise();
    window->activateWindow();
}

bool WindowRegistry::mayCloseChildren(QMdiArea *area)
{
    CloseRound::begin();
    for (const QPointer<QMdiSubWindow> &sub : childOrder(area)) {
        auto *query = sub ? dynamic_cast<CloseQuery *>(sub->widget()) : nullptr;
        if (query && !query->mayClose()) {
            CloseRound::end();   // the closing is off: a No given to an earlier child is forgotten
            return false;
        }
    }
    return true;
}

bool WindowRegistry::closeChildren(QMdiArea *area)
{
    const QList<QPointer<QMdiSubWindow>> children = childOrder(area);
    bool closed = true;
    for (auto it = children.crbegin(); it != children.crend() && closed; ++it)
        closed = !*it || (*it)->close();
    CloseRound::end();
    return closed;
}
