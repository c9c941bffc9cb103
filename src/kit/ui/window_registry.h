#pragma once

#include <QDialog>
#include <QHash>
#include <QMdiArea>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <typeinfo>
#include <utility>

// The window openers of the main window, in their two patterns, and the closing of the MDI
// children at shut-down. Each window is known by a key: its class, or a key given by the caller
// where one class serves several windows.
class WindowRegistry {
public:
    // Modal: creates the dialog, runs it and frees it; returns its result. While one of the
    // class is open (a call from inside it, or from a timer), no second one is created: the
    // open one is brought forward and the call returns QDialog::Rejected.
    template<class W, class... A>
    int openModal(A &&...args)
    {
        const QString key = keyOf<W>();
        if (QWidget *open = find(key)) {
            bringForward(open);
            return QDialog::Rejected;
        }
        QPointer<W> dialog = new W(std::forward<A>(args)...);
        m_windows.insert(key, dialog.data());
        const int result = dialog->exec();
        delete dialog.data();   // null when the dialog freed itself
        m_windows.remove(key);
        return result;
    }

    // Single MDI child: while the window exists it is brought forward (restored when
    // minimised); otherwise make() creates it (an unparented W*, or null when it cannot open),
    // which is added to the area, shown, and freed when it closes (WA_DeleteOnClose, which the
    // window must keep). Returns the window. W needs Q_OBJECT.
    template<class W, class Make>
    W *openSingleChild(QMdiArea *area, Make &&make)
    {
        return openSingleChild<W>(area, keyOf<W>(), std::forward<Make>(make));
    }

    template<class W, class Make>
    W *openSingleChild(QMdiArea *area, const QString &key, Make &&make)
    {
        if (auto *open = qobject_cast<W *>(find(key))) {
            bringForward(open);
            return open;
        }
        W *window = make();
        if (window)
            addChild(area, key, window);
        return window;
    }

    // As openSingleChild, and a window made now is shown maximised. Its frame first gets the
    // size it comes back to when the operator restores it, unless the area has maximised it
    // already (another child was maximised): a resize then would shrink it and keep it marked
    // maximised.
    template<class W, class Make>
    W *openMaximisedChild(QMdiArea *area, Make &&make)
    {
        return openMaximisedChild<W>(area, keyOf<W>(), std::forward<Make>(make));
    }

    template<class W, class Make>
    W *openMaximisedChild(QMdiArea *area, const QString &key, Make &&make)
    {
        bool made = false;
        W *window = openSingleChild<W>(area, key, [&]() -> W * {
            W *w = make();
            made = w != nullptr;
            return w;
        });
        if (made)
            showMaximised(window);
        return window;
    }

    // A new window for the makers above; null when it could not read what it shows (a window
    // with isOpened() says so there).
    template<class W>
    static W *makeOpened()
    {
        auto window = std::make_unique<W>();
        if constexpr (requires { window->isOpened(); }) {
            if (!window->isOpened())
                return nullptr;
        }
        return window.release();
    }

    // The open window of the class (or key); null when there is none.
    template<class W>
    W *find() const { return qobject_cast<W *>(find(keyOf<W>())); }
    QWidget *find(const QString &key) const;

    // Shut-down, first step: asks every child of the area, the active (top-most) one first,
    // whether it may close (CloseQuery); stops at the first that refuses and returns false.
    // Nothing is closed. The answers make a CloseRound, which a refusal ends at once; a caller
    // that calls the closing off after a true ends it with CloseRound::end().
    static bool mayCloseChildren(QMdiArea *area);
    // Shut-down, last step: closes the children from the last in that order to the first
    // (each runs its own close query again, where a No of the round stands). Stops at a child
    // that still refuses and returns false; the children before it stay open. Ends the round.
    static bool closeChildren(QMdiArea *area);

private:
    template<class W>
    static QString keyOf() { return QString::fromLatin1(typeid(W).name()); }

    void addChild(QMdiArea *area, const QString &key, QWidget *window);
    static void bringForward(QWidget *window);
    static void showMaximised(QWidget *window);

    QHash<QString, QPointer<QWidget>> m_windows;
};
