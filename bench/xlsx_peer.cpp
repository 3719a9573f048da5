// The limit for a workbook export with libxlsxwriter: the table's cells read with SQLite's C API and written
// straight into a constant-memory workbook, text as text and dates as date cells, nothing else.
#include <cstdio>
#include <sqlite3.h>
#include <xlsxwriter.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(argv[2], &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "回复");
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd hh:mm:ss");
    sqlite3_stmt *rows = nullptr;
    sqlite3_prepare_v2(db, "select * from data", -1, &rows, nullptr);
    const char *titles[] = {"楼层", "用户名", "回复内容", "回复日期"};
    for (int c = 0; c < 4; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c], nullptr);
    lxw_row_t row = 1;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        for (int c = 0; c < 3; ++c) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(rows, c));
            if (text && *text)
                worksheet_write_string(sheet, row, lxw_col_t(c), text, nullptr);
        }
        const auto *date = reinterpret_cast<const char *>(sqlite3_column_text(rows, 3));
        lxw_datetime when{};
        if (date && std::sscanf(date, "%d-%d-%d %d:%d:%lf", &when.year, &when.month, &when.day, &when.hour,
                                &when.min, &when.sec) == 6)
            worksheet_write_datetime(sheet, row, 3, &when, dateFormat);
        ++row;
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
