// The limit of a harvest on this machine: only the GETs (libcurl, one kept-alive connection) and one SQLite
// commit per page of the same rows, cut with the same markers and decoded from GBK; no window, no records, no
// recognition of stored replies.
// Usage: vantorel-harvest-limit THREAD-ADDRESS DB. Prints the walk's seconds.
#include <curl/curl.h>
#include <iconv.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Walks a thread page by page and stores its replies. main() fetches each page into one shared
// body buffer, splits it into line views, cuts name, content and date from the raw GBK lines, and
// inserts a row once all three are held. The views point into body, so they are good only until
// the next get() empties it. Page 1 is fetched once before the clock starts, to learn the page
// count, and again inside the timed loop.
size_t collect(char *data, size_t size, size_t count, void *target)
{
    static_cast<std::string *>(target)->append(data, size * count);
    return size * count;
}

// Returns the text between marker and end, where end must lie whole within width bytes after the
// marker. "<td><b>Li</b>" with "<td><b>" starts at 7 and gives "Li". Without the marker the cut
// starts at its length less one, as if it had been found at position -1. A missing end, or one
// right at the start, gives an empty view.
std::string_view markerCut(std::string_view text, std::string_view marker, size_t width, std::string_view end)
{
    const size_t at = text.find(marker);
    const size_t start = at != std::string_view::npos ? at + marker.size() : marker.size() - 1;
    if (start >= text.size())
        return {};
    const std::string_view window = text.substr(start, width);
    const size_t stop = window.find(end);
    return stop != std::string_view::npos && stop > 0 ? window.substr(0, stop) : std::string_view();
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// GBK to UTF-8, as the table keeps text.
std::string utf8Of(iconv_t converter, std::string_view gbk)
{
    // A two-byte GBK character takes at most three bytes of UTF-8, so twice the input is room
    // enough.
    std::string out(gbk.size() * 2 + 4, '\0');
    char *in = const_cast<char *>(gbk.data());
    size_t inLeft = gbk.size();
    char *to = out.data();
    size_t outLeft = out.size();
    // The converter is shared by all calls, so its state is reset before each text.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    iconv(converter, &in, &inLeft, &to, &outLeft);
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vantorel-harvest-limit THREAD-ADDRESS DB\n");
        return 2;
    }
    std::string thread = argv[1];
    if (thread.size() > 5 && thread.compare(thread.size() - 5, 5, ".html") == 0)
        thread.resize(thread.size() - 5);
    iconv_t fromGbk = iconv_open("UTF-8", "GBK");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL *curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    auto get = [&](int page) {
        // collect() appends chunk by chunk, so the page before must go first.
        body.clear();
        const std::string url = thread + "_" + std::to_string(page) + ".html";
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        return curl_easy_perform(curl) == CURLE_OK;
    };
    sqlite3 *db = nullptr;
    if (sqlite3_open(argv[2], &db) != SQLITE_OK)
        return 1;
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO data VALUES (?, ?, ?, ?)", -1, &insert, nullptr);

    if (!get(1))
        return 1;
    const std::string_view count = markerCut(body, "Pages:", 50, "</");
    const size_t open = count.find('(');
    // From "Pages: (  200 total)</" this takes "  200 total)", and atoi skips the blanks and gives
    // 200. Without a bracket the total is 0 and no page is walked.
    const int total = open == std::string_view::npos ? 0 : std::atoi(std::string(count.substr(open + 1)).c_str());
    const std::string name_ = "<td><b>";
    const std::string content_ = "<td colspan=\"2\" class=\"tpc_content\">";
    const std::string dateTest = "class=\"smalltxt\">";
    const std::string dateCut = "<td align=\"right\" class=\"smalltxt\">";

    const auto started = std::chrono::steady_clock::now();
    // The first name that is not blank makes this 0; it counts on across pages.
    int floor = -1;
    std::string name, content, date;
    for (int page = 1; page <= total; ++page) {
        if (!get(page))
            return 1;
        std::vector<std::string_view> lines;
        std::string_view rest(body);
        while (!rest.empty()) {
            size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            lines.push_back(line);
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (size_t i = 35; i < lines.size(); ++i) {
            const std::string_view line = lines[i];
            if (line.find(name_) != std::string_view::npos) {
                const std::string cut(markerCut(line, name_, 100, "</b>"));
                // name is emptied after each row, so a user who posts twice running still gets two
                // floors.
                if (cut != name) {
                    name = cut;
                    if (!trimmed(cut).empty())
                        ++floor;
                }
            }
            // The text stands two lines below its marker; 50 bytes are 25 Chinese characters.
            if (line.find(content_) != std::string_view::npos && i + 2 < lines.size())
                content = std::string(lines[i + 2].substr(0, 50));
            // The page gives the time to the minute, so the seconds are added: "2008-02-14 13:13"
            // becomes "2008-02-14 13:13:00".
            if (line.find(dateTest) != std::string_view::npos)
                date = std::string(markerCut(line, dateCut, 30, "</td>")) + ":00";
            if (!name.empty() && !content.empty() && !date.empty()) {
                const std::string label = floor == 0 ? "\xe6\xa5\xbc\xe4\xb8\xbb" : std::to_string(floor) + "\xe6\xa5\xbc";
                const std::string user = utf8Of(fromGbk, trimmed(name));
                const std::string text = utf8Of(fromGbk, trimmed(content));
                const std::string_view values[] = {label, user, text, date};
                for (int k = 0; k < 4; ++k)
                    sqlite3_bind_text(insert, k + 1, values[k].data(), int(values[k].size()), SQLITE_TRANSIENT);
                sqlite3_step(insert);
                // SQLite takes new bindings only after the statement has been reset.
                sqlite3_reset(insert);
                name.clear();
                content.clear();
                date.clear();
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%.6f\n", seconds);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    curl_easy_cleanup(curl);
    curl_global_cleanup();
    return 0;
}
