#pragma once

#include <QString>

// Every message box and question of the program goes through a Prompter, so that the fixed
// captions and buttons live in one place and tests can answer questions from a script.
// Windows reach the current one through UiServices::prompter().
class Prompter {
public:
    enum class Answer { Ok, Yes, No, Cancel };
    enum class Buttons { Ok, YesNo, YesNoCancel };
    enum class Icon { Information, Warning, Stop, Question };

    // One box as it is put on the screen.
    struct Message {
        Icon icon = Icon::Information;
        QString caption;
        QString text;
        Buttons buttons = Buttons::Ok;
        // The button that Enter presses: Yes, or No where a slip would destroy data.
        Answer defaultAnswer = Answer::Yes;
    };

    virtual ~Prompter() = default;

    // Caption of the plain messages: the product title.
    static QString programTitle();
    // Caption of the ordinary questions.
    static QString questionCaption();
    // Caption of the database-connection retry question.
    static QString connectionCaption();

    // Plain messages: program title as caption, one OK button.
    void info(const QString &text);
    void warning(const QString &text);
    void error(const QString &text);
    // Questions captioned "提示信息".
    Answer ask(const QString &text);                // Yes or No
    Answer askYesNoCancel(const QString &text);     // Yes, No or Cancel
    // A question before something that cannot be undone (emptying tables, overwriting the
    // database, deleting): Yes or No, with No as the default button, so one Enter destroys nothing.
    Answer askDestructive(const QString &text);
    // The connection retry question: captioned "提示", stop icon, Yes or No.
    Answer askConnectionRetry(const QString &text);

protected:
    // Shows the box and returns the button chosen. A box closed without a choice answers
    // Cancel where there is one, No for a Yes/No question and Ok for a plain message.
    virtual Answer present(const Message &message) = 0;
};
