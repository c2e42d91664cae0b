/*
 * Writes the problem statement twice from the same figures, as LaTeX and as a complete HTML page,
 * and brings a statement supplied as text into a uniform form. The wording stands in both
 * builders, so a change to the task's text has to be made in each of them. The bounds come from
 * the constants of the case format and the limits from StatementFigures. Titles and samples are
 * escaped for the language they go into, while the fixed text and the digit separators are already
 * markup and go in as they are.
 */
#include "packaging/statement.hpp"

#include "case_files/case_format.hpp"
#include "command_line/limit_options.hpp"

namespace cases {

namespace {

// 99999999 as typeset: thin spaces between groups of three digits.
std::string grouped(std::uint64_t number, std::string_view separator) {
    std::string digits = std::to_string(number);
    std::string result;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        // Counts the digits still to come, so that the groups line up from the right: 99999999 has
        // 8 digits and is split at 2 and 5, giving 99 999 999. The test for `at > 0` keeps a
        // number such as 123456 from starting with a separator.
        if (at > 0 && (digits.size() - at) % 3 == 0) {
            result += separator;
        }
        result += digits[at];
    }
    return result;
}

std::string seconds_words(std::chrono::microseconds time) {
    const std::string value = seconds_value_text(time);
    // Only a text of exactly "1" is singular; "0.5" and "1.5" take the plural.
    return value + (value == "1" ? " second" : " seconds");
}

// Goes over the text once, so the backslashes and braces it adds are not escaped in turn: "50%_a"
// becomes "50\%\_a". Bytes outside the list pass unchanged, which keeps UTF-8 characters whole.
std::string latex_escaped(std::string_view text) {
    std::string result;
    for (const char c : text) {
        switch (c) {
        // A backslash, tilde or caret needs a command, since a backslash before it would mean a
        // line break or an accent. The empty braces end the command's name, so that a letter or
        // space after it is kept.
        case '\\': result += "\\textbackslash{}"; break;
        case '~': result += "\\textasciitilde{}"; break;
        case '^': result += "\\textasciicircum{}"; break;
        case '&': case '%': case '$': case '#': case '_': case '{': case '}':
            result += '\\';
            result += c;
            break;
        default: result += c;
        }
    }
    return result;
}

// Works character by character and not by repeated replacement, so the ampersand of an entity just
// written is not escaped again: "a<b & c" becomes "a&lt;b &amp; c".
std::string html_escaped(std::string_view text) {
    std::string result;
    for (const char c : text) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        default: result += c;
        }
    }
    return result;
}

} // namespace

std::string statement_latex(const StatementFigures& figures) {
    // This bound goes in ungrouped, unlike max_element, which gets a LaTeX thin space between its
    // groups of digits.
    const std::string most = std::to_string(max_element_count);
    return "\\problemname{" + latex_escaped(figures.title) + "}\n"
           "\n"
           "You are given $n$ positive integers $a_1, \\ldots, a_n$. Each of the $2^n$ subsets of\n"
           "them, the empty one included, has a sum: the sum of its elements, $0$ for the empty\n"
           "subset. Two subsets are different when they differ in which of the $n$ integers\n"
           "they hold, even if equal values make their sums equal.\n"
           "\n"
           "Count, for every value, the subsets whose sum it is. Find the largest of these\n"
           "counts, the \\emph{best multiplicity}, and every sum that exactly that many subsets\n"
           "have.\n"
           "\n"
           "Your program may use " + seconds_words(figures.time_limit) + " of CPU time and " +
           std::to_string(figures.memory_limit_mib) + " MiB of memory on each test case.\n"
           "\n"
           "\\section*{Input}\n"
           "\n"
           "The first line holds $n$ ($1 \\le n \\le " + most + "$). The second line holds the $n$\n"
           "integers $a_1, \\ldots, a_n$ ($1 \\le a_i \\le " + grouped(max_element, "\\,") +
           "$), separated by\nsingle spaces.\n"
           "\n"
           "\\section*{Output}\n"
           "\n"
           "Print two lines. The first holds the best multiplicity $m$. The second holds every\n"
           "sum that exactly $m$ subsets have, in increasing order, separated by single spaces.\n";
}

std::string statement_html(const StatementFigures& figures,
                           const std::vector<SampleTexts>& samples) {
    // Escaped once for both places that show it, the page's title and its heading.
    const std::string title = html_escaped(figures.title);
    std::string html =
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<title>" + title + "</title>\n"
        "</head>\n"
        "<body>\n"
        "<h1>" + title + "</h1>\n"
        "<p>You are given <var>n</var> positive integers <var>a</var><sub>1</sub>, &hellip;,\n"
        "<var>a</var><sub><var>n</var></sub>. Each of the 2<sup><var>n</var></sup> subsets of\n"
        "them, the empty one included, has a sum: the sum of its elements, 0 for the empty\n"
        "subset. Two subsets are different when they differ in which of the <var>n</var>\n"
        "integers they hold, even if equal values make their sums equal.</p>\n"
        "<p>Count, for every value, the subsets whose sum it is. Find the largest of these\n"
        "counts, the <em>best multiplicity</em>, and every sum that exactly that many subsets\n"
        "have.</p>\n"
        "<p>Your program may use " + seconds_words(figures.time_limit) + " of CPU time and " +
        std::to_string(figures.memory_limit_mib) + " MiB of memory on each test case.</p>\n"
        "<h2>Input</h2>\n"
        "<p>The first line holds <var>n</var> (1 &le; <var>n</var> &le; " +
        std::to_string(max_element_count) + "). The second line holds\n"
        "the <var>n</var> integers <var>a</var><sub>1</sub>, &hellip;,\n"
        "<var>a</var><sub><var>n</var></sub> (1 &le; <var>a</var><sub><var>i</var></sub> &le; " +
        grouped(max_element, "&#8201;") + "), separated by single spaces.</p>\n"
        "<h2>Output</h2>\n"
        "<p>Print two lines. The first holds the best multiplicity <var>m</var>. The second holds\n"
        "every sum that exactly <var>m</var> subsets have, in increasing order, separated by\n"
        "single spaces.</p>\n";
    // Samples are numbered from 1 in the order given, and without samples the page ends after the
    // output section. The pre element keeps their line breaks and spaces, but characters such as <
    // still have to be escaped in it.
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const std::string number = std::to_string(index + 1);
        html += "<h2>Sample Input " + number + "</h2>\n<pre>" + html_escaped(samples[index].input) +
                "</pre>\n<h2>Sample Output " + number + "</h2>\n<pre>" +
                html_escaped(samples[index].answer) + "</pre>\n";
    }
    return html + "</body>\n</html>\n";
}

std::string statement_text(std::string_view text) {
    // The three bytes of a UTF-8 byte order mark. It counts as one only at the very start, so it
    // is taken off before the loop.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::string result;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Drops a carriage return before a line feed or at the very end of the text; one in the
        // middle of a line stays. "a", CR LF, "b", CR becomes "a", LF, "b", and the step below
        // adds the last LF.
        if (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] == '\n')) {
            continue;
        }
        result += text[at];
    }
    // An empty text stays empty and does not become a single blank line.
    if (!result.empty() && result.back() != '\n') {
        result += '\n';
    }
    return result;
}

} // namespace cases
