#include "select_origins.h"

#include <QHash>

#include <algorithm>

namespace {

struct Token {
    QString text;         // identifiers without their quotes; a text literal as a lone quote
    bool word = false;    // an identifier or keyword
    int depth = 0;        // parentheses around it
};

std::vector<Token> tokenize(const QString &sql)
{
    std::vector<Token> out;
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A text literal, or a quoted identifier; a doubled quote stands for one.
            qsizetype j = i + 1;
            QString text;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += sql.at(j++);
            }
            if (c == QLatin1Char('"'))
                out.push_back({text, true, depth});
            else
                out.push_back({QStringLiteral("'"), false, depth});
            i = j + 1;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') || sql.at(j) == QLatin1Char('$')))
                ++j;
            out.push_back({sql.mid(i, j - i), true, depth});
            i = j;
        } else if (c.isDigit()) {
            qsizetype j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('.')))
                ++j;
            out.push_back({sql.mid(i, j - i), false, depth});
            i = j;
        } else {
            if (c == QLatin1Char(')'))
                --depth;
            out.push_back({QString(c), false, depth});
            if (c == QLatin1Char('('))
                ++depth;
            ++i;
        }
    }
    return out;
}

bool is(const Token &t, const char *keyword)
{
    return t.word && t.text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

bool isAnyOf(const Token &t, std::initializer_list<const char *> keywords)
{
    for (const char *k : keywords)
        if (is(t, k))
            return true;
    return false;
}

// Words that end a FROM item or the FROM clause, and so are never a table's alias.
bool endsFromItem(const Token &t)
{
    return isAnyOf(t, {"on", "using", "join", "left", "right", "full", "inner", "outer", "cross", "natural", "where",
                       "group", "having", "order", "limit", "offset", "window", "fetch", "for", "union",
                       "intersect", "except"});
}

// Words that read like a column but are values.
bool isValueWord(const Token &t)
{
    return isAnyOf(t, {"null", "true", "false", "current_date", "current_time", "current_timestamp", "localtime",
                       "localtimestamp", "current_user", "session_user", "user"});
}

using Range = std::pair<size_t, size_t>;   // tokens [first, second)

} // namespace

QStringList SelectColumnOrigins(const QString &sql, int columnCount)
{
    QStringList origins(std::max(columnCount, 0));
    const std::vector<Token> tokens = tokenize(sql);
    if (tokens.empty() || !is(tokens.front(), "select"))
        return origins;
    for (const Token &t : tokens)
        if (t.depth == 0 && isAnyOf(t, {"union", "intersect", "except"}))
            return origins;   // columns from several statements

    // The select list, up to the FROM of this statement.
    size_t i = 1;
    if (i < tokens.size() && is(tokens[i], "all"))
        ++i;
    if (i < tokens.size() && is(tokens[i], "distinct")) {
        ++i;
        if (i < tokens.size() && is(tokens[i], "on") && i + 1 < tokens.size() && tokens[i + 1].text == QLatin1String("(")) {
            for (i += 2; i < tokens.size() && tokens[i].depth > 0; ++i) {
            }
            ++i;   // the closing parenthesis
        }
    }
    std::vector<Range> items;
    size_t start = i;
    for (; i < tokens.size() && !(tokens[i].depth == 0 && is(tokens[i], "from")); ++i) {
        if (tokens[i].depth == 0 && tokens[i].text == QLatin1String(",")) {
            items.push_back({start, i});
            start = i + 1;
        }
    }
    items.push_back({start, i});

    // The FROM clause: qualifier (alias or table name, lower case) -> table; empty for a subquery.
    QHash<QString, QString> sources;
    int sourceCount = 0;
    QString onlySource;
    if (i < tokens.size()) {
        ++i;   // FROM
        bool expectSource = true;
        while (i < tokens.size() && !(tokens[i].depth == 0 && isAnyOf(tokens[i], {"where", "group", "having", "order", "limit", "offset", "window", "fetch", "for"}))
               && tokens[i].text != QLatin1String(";")) {
            const Token &t = tokens[i];
            if (t.depth > 0) {
                ++i;
                continue;
            }
            if (t.text == QLatin1String(",") || is(t, "join")) {
                expectSource = true;
                ++i;
                continue;
            }
            if (!expectSource) {
                ++i;   // the join's condition, or the words before JOIN
                continue;
            }
            expectSource = false;
            QString table;
            if (t.text == QLatin1String("(")) {
                // A subquery: skip to its closing parenthesis.
                for (++i; i < tokens.size() && tokens[i].depth > 0; ++i) {
                }
                ++i;
            } else if (t.word) {
                // schema.table: the table's own name is the last part.
                QString name = t.text;
                for (++i; i + 1 < tokens.size() && tokens[i].text == QLatin1String(".") && tokens[i + 1].word; i += 2)
                    name = tokens[i + 1].text;
                table = name;
                sources.insert(name.toLower(), table);
            } else {
                return origins;
            }
            if (i < tokens.size() && is(tokens[i], "as"))
                ++i;
            if (i < tokens.size() && tokens[i].depth == 0 && tokens[i].word && !endsFromItem(tokens[i])) {
                sources.insert(tokens[i].text.toLower(), table);
                ++i;
            }
            ++sourceCount;
            onlySource = table;
        }
    }
    if (sourceCount != 1)
        onlySource.clear();

    // One entry per select item: its origin, and whether it stands for a whole row (a star).
    struct Item {
        QString origin;
        bool star = false;
    };
    const auto qualified = [&sources](const Token &qualifier) { return sources.value(qualifier.text.toLower()); };
    std::vector<Item> parsed;
    for (const auto &[first, last] : items) {
        const size_t count = last - first;
        const Token *t = count ? &tokens[first] : nullptr;
        // An alias after a column: "x AS y" or "x y".
        const auto aliasAfter = [&](size_t used) {
            return count == used || (count == used + 2 && is(t[used], "as") && t[used + 1].word)
                   || (count == used + 1 && t[used].word && !is(t[used], "as"));
        };
        Item item;
        if (count == 1 && t[0].text == QLatin1String("*")) {
            item = {onlySource, true};
        } else if (count == 3 && t[0].word && t[1].text == QLatin1String(".") && t[2].text == QLatin1String("*")) {
            item = {qualified(t[0]), true};
        } else if (count >= 3 && t[0].word && t[1].text == QLatin1String(".") && t[2].word && aliasAfter(3)) {
            item.origin = qualified(t[0]);
        } else if (count >= 1 && t[0].word && !isValueWord(t[0]) && aliasAfter(1)) {
            item.origin = onlySource;   // a column without qualifier
        }   // else an expression: no table
        parsed.push_back(item);
    }

    // Items match result columns one to one, except that a star stands for several.
    const auto stars = std::count_if(parsed.begin(), parsed.end(), [](const Item &x) { return x.star; });
    const int fixed = int(parsed.size()) - int(stars);
    if (stars == 0 ? fixed != columnCount : fixed > columnCount)
        return origins;
    size_t front = 0;
    for (; front < parsed.size() && !parsed[front].star; ++front)
        origins[qsizetype(front)] = parsed[front].origin;
    size_t back = 0;
    for (; back < parsed.size() - front && !parsed[parsed.size() - 1 - back].star; ++back)
        origins[origins.size() - 1 - qsizetype(back)] = parsed[parsed.size() - 1 - back].origin;
    if (stars == 1)
        for (qsizetype c = qsizetype(front); c < origins.size() - qsizetype(back); ++c)
            origins[c] = parsed[front].origin;
    return origins;
}
