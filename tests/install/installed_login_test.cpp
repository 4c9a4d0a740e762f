// SPDX-License-Identifier: MIT
// A new account logging in on the installed system, in a locale of every language the directory
// names are translated into, with the installed system defaults and catalogues; test's
// diagnostics in every installed language, each with its own quotation marks.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "common/locales.h"
#include "common/sandbox.h"
#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "installed_system.h"

namespace {

using namespace installed_testing;

// Each login test builds a locale, creates a new account in it and runs the installed updater
// there, then checks the directories, the list file and the recorded locale against a row of the
// table. A second run must leave everything as it was, and the query program must answer from what
// the login wrote. One further login goes without the configuration variable. The last test runs
// the installed test program in several languages and compares its complete diagnostics. Each of
// them is skipped where private mounts are not available.
struct login_case {
    const char* source;              // the localedef input, built with UTF-8
    std::vector<std::string> names;  // in the order of the system defaults
};

// Test names and listings show the locale, not the case's bytes.
void PrintTo(const login_case& c, std::ostream* os) {
    *os << c.source;
}

// The row's locale, built: its character set stands before a modifier, as in sr_RS.UTF-8@latin.
std::string built_locale(const login_case& c) {
    const std::string_view source = c.source;
    const std::size_t modifier = std::min(source.find('@'), source.size());
    std::string name =
        std::string(source.substr(0, modifier)) + ".UTF-8" + std::string(source.substr(modifier));
    testing_support::build_locale(name, c.source, "UTF-8");
    return name;
}

// What homeplaces.locale records of it: the name cut before the character set, the modifier
// going with it.
std::string recorded_locale(const login_case& c) {
    const std::string_view source = c.source;
    return std::string(source.substr(0, source.find('@')));
}

// Paired by index with the names of each row below, so both must keep the order of the system
// defaults. The loop over the keys also indexes the names, so a row needs all eight.
const std::vector<std::string> keys = {"DESKTOP",   "DOWNLOAD", "TEMPLATES", "PUBLICSHARE",
                                       "DOCUMENTS", "MUSIC",    "PICTURES",  "VIDEOS"};

// One locale of every language the directory names are translated into, and British English,
// which has no catalogue. A name its catalogue leaves untranslated comes out in English.
const std::vector<login_case> login_cases = {
    {"ar_EG",
     {"سطح المكتب", "التنزيلات", "القوالب", "Public", "المستندات", "الموسيقى", "الصور", "Videos"}},
    {"bg_BG",
     {"Работен плот", "Изтегляния", "Шаблони", "Публични", "Документи", "Музика", "Изображения",
      "Видео"}},
    {"ca_ES",
     {"Escriptori", "Baixades", "Plantilles", "Públic", "Documents", "Música", "Imatges",
      "Vídeos"}},
    {"cs_CZ",
     {"Plocha", "Stažené", "Šablony", "Veřejné", "Dokumenty", "Hudba", "Obrázky", "Videa"}},
    {"da_DK",
     {"Skrivebord", "Hentede filer", "Skabeloner", "Offentlig", "Dokumenter", "Musik", "Billeder",
      "Videoer"}},
    {"de_DE",
     {"Schreibtisch", "Downloads", "Vorlagen", "Öffentlich", "Dokumente", "Musik", "Bilder",
      "Videos"}},
    {"el_GR",
     {"Επιφάνεια εργασίας", "Λήψεις", "Πρότυπα", "Δημόσιο", "Έγγραφα", "Μουσική", "Εικόνες",
      "Βίντεο"}},
    {"es_ES",
     {"Escritorio", "Descargas", "Plantillas", "Público", "Documentos", "Música", "Imágenes",
      "Vídeos"}},
    {"et_EE",
     {"Töölaud", "Allalaadimised", "Mallid", "Avalik", "Dokumendid", "Muusika", "Pildid",
      "Videod"}},
    {"eu_ES",
     {"Mahaigaina", "Deskargak", "Txantiloiak", "Publikoa", "Dokumentuak", "Musika", "Irudiak",
      "Bideoak"}},
    {"fa_IR",
     {"میزکار", "بارگیری‌ها", "قالب‌ها", "عمومی", "اسناد", "موسیقی", "تصاویر",
      "Videos"}},
    {"fi_FI",
     {"Työpöytä", "Lataukset", "Mallit", "Julkinen", "Asiakirjat", "Musiikki", "Kuvat", "Videot"}},
    {"fr_FR",
     {"Bureau", "Téléchargements", "Modèles", "Public", "Documents", "Musique", "Images",
      "Vidéos"}},
    {"gl_ES",
     {"Escritorio", "Descargas", "Modelos", "Público", "Documentos", "Música", "Imaxes", "Vídeos"}},
    {"he_IL",
     {"שולחן העבודה", "הורדות", "תבניות", "ציבורי", "מסמכים", "מוזיקה", "תמונות", "סרטונים"}},
    {"hr_HR",
     {"Radna površina", "Preuzimanja", "Predlošci", "Javno", "Dokumenti", "Glazba", "Slike",
      "Videozapisi"}},
    {"hu_HU",
     {"Asztal", "Letöltések", "Sablonok", "Nyilvános", "Dokumentumok", "Zene", "Képek", "Videók"}},
    {"id_ID", {"Desktop", "Unduhan", "Templat", "Publik", "Dokumen", "Musik", "Gambar", "Video"}},
    {"it_IT",
     {"Scrivania", "Scaricati", "Modelli", "Pubblici", "Documenti", "Musica", "Immagini", "Video"}},
    {"ja_JP",
     {"デスクトップ", "ダウンロード", "テンプレート", "公開", "ドキュメント", "音楽", "画像",
      "ビデオ"}},
    {"ko_KR", {"바탕화면", "다운로드", "템플릿", "공개", "문서", "음악", "사진", "비디오"}},
    {"lt_LT",
     {"Darbalaukis", "Atsiuntimai", "Šablonai", "Public", "Dokumentai", "Muzika", "Paveikslėliai",
      "Vaizdo įrašai"}},
    {"lv_LV",
     {"Darbvirsma", "Lejupielādes", "Veidnes", "Public", "Dokumenti", "Mūzika", "Attēli", "Video"}},
    {"nb_NO",
     {"Skrivebord", "Nedlastinger", "Maler", "Offentlig", "Dokumenter", "Musikk", "Bilder",
      "Videoer"}},
    {"nl_NL",
     {"Bureaublad", "Downloads", "Sjablonen", "Openbaar", "Documenten", "Muziek", "Afbeeldingen",
      "Video's"}},
    {"pl_PL",
     {"Pulpit", "Pobrane", "Szablony", "Publiczny", "Dokumenty", "Muzyka", "Obrazy", "Wideo"}},
    {"pt_PT",
     {"Ambiente de trabalho", "Transferências", "Modelos", "Público", "Documentos", "Música",
      "Imagens", "Vídeos"}},
    {"pt_BR",
     {"Área de trabalho", "Downloads", "Modelos", "Público", "Documentos", "Música", "Imagens",
      "Vídeos"}},
    {"ro_RO",
     {"Birou", "Descărcări", "Șabloane", "Public", "Documente", "Muzică", "Imagini", "Video"}},
    {"ru_RU",
     {"Рабочий стол", "Загрузки", "Шаблоны", "Общедоступные", "Документы", "Музыка", "Изображения",
      "Видео"}},
    {"sk_SK",
     {"Plocha", "Stiahnuté", "Šablóny", "Verejné", "Dokumenty", "Hudba", "Obrázky", "Videá"}},
    {"sl_SI",
     {"Namizje", "Prejemi", "Predloge", "Javno", "Dokumenti", "Glasba", "Slike", "Videos"}},
    {"sr_RS",
     {"Радна површ", "Преузимања", "Шаблони", "Јавно", "Документи", "Музика", "Слике", "Видео"}},
    {"sr_RS@latin",
     {"Radna površ", "Preuzimanja", "Šabloni", "Javno", "Dokumenti", "Muzika", "Slike", "Video"}},
    {"sv_SE",
     {"Skrivbord", "Hämtningar", "Mallar", "Publikt", "Dokument", "Musik", "Bilder", "Videor"}},
    {"th_TH", {"พื้นโต๊ะ", "ดาวน์โหลด", "แม่แบบ", "สาธารณะ", "เอกสาร", "เพลง", "รูปภาพ", "วิดีโอ"}},
    {"tr_TR",
     {"Masaüstü", "İndirilenler", "Şablonlar", "Genel", "Belgeler", "Müzik", "Resimler",
      "Videolar"}},
    {"uk_UA",
     {"Стільниця", "Завантаження", "Шаблони", "Загальнодоступні", "Документи", "Музика",
      "Зображення", "Відео"}},
    {"vi_VN", {"Màn hình nền", "Tải về", "Mẫu", "Public", "Tài liệu", "Nhạc", "Ảnh", "Video"}},
    {"zh_CN", {"桌面", "下载", "模板", "公共", "文档", "音乐", "图片", "视频"}},
    {"zh_TW", {"桌面", "下載", "範本", "公共", "文件", "音樂", "圖片", "影片"}},
    {"en_GB",
     {"Desktop", "Downloads", "Templates", "Public", "Documents", "Music", "Pictures", "Videos"}},
};

// Two signs of a rewrite are kept because either alone can miss one: a file replaced by renaming
// another over it has a new inode, while a file written in place keeps its inode and gets a new
// time.
struct modification {
    struct timespec time;
    ino_t inode;
    bool operator==(const modification& other) const {
        // Nanoseconds are compared as well, because two logins can easily fall within the same
        // second.
        return time.tv_sec == other.time.tv_sec && time.tv_nsec == other.time.tv_nsec &&
               inode == other.inode;
    }
};

modification modification_of(const std::string& path) {
    struct stat status {};
    // A failed stat is recorded as a test failure and the function still returns, with the zeros
    // that `status` was initialised to.
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return {status.st_mtim, status.st_ino};
}

// It holds no state of its own; the rows come from the instantiation further down, which runs each
// TEST_P once per row.
class InstalledLogin : public testing::TestWithParam<login_case> {};

TEST_P(InstalledLogin, FreshAccountGetsTranslatedDirectoriesAndASecondLoginChangesNothing) {
    SKIP_UNLESS_MOUNTS_ALLOWED();
    const login_case& c = GetParam();
    const std::string locale = built_locale(c);
    installed_account account(locale);
    const std::string updater = bin_dir + "/xdg-homeplaces-update";

    auto first = account.run_installed(updater, {});
    if (first.exit_status == no_namespace_status)
        GTEST_SKIP() << no_namespace_reason;
    ASSERT_EQ(first.exit_status, 0) << first.err;
    EXPECT_EQ(first.out + first.err, "");

    std::string expected_list(updater::list_file_header);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        expected_list += "XDG_" + keys[i] + "_DIR=\"$HOME/" + c.names[i] + "\"\n";
        EXPECT_TRUE(testing_support::is_directory(account.home + "/" + c.names[i])) << c.names[i];
    }
    EXPECT_EQ(testing_support::read_file(account.list_path()), expected_list);
    EXPECT_EQ(testing_support::read_file(account.config("homeplaces.locale")), recorded_locale(c));

    auto entries = updater_testing::directory_entries(account.home);
    auto list_before = modification_of(account.list_path());
    auto second = account.run_installed(updater, {});
    ASSERT_EQ(second.exit_status, 0) << second.err;
    EXPECT_EQ(second.out + second.err, "");
    EXPECT_EQ(modification_of(account.list_path()), list_before);
    EXPECT_EQ(updater_testing::directory_entries(account.home), entries);
}

TEST_P(InstalledLogin, DirectoryQueryPrintsTheTranslatedPathOrTheHome) {
    SKIP_UNLESS_MOUNTS_ALLOWED();
    const login_case& c = GetParam();
    const std::string locale = built_locale(c);
    installed_account account(locale);
    auto login = account.run_installed(bin_dir + "/xdg-homeplaces-update", {});
    if (login.exit_status == no_namespace_status)
        GTEST_SKIP() << no_namespace_reason;
    ASSERT_EQ(login.exit_status, 0) << login.err;

    const std::string query = bin_dir + "/xdg-homeplaces-dir";
    auto desktop = account.run_installed(query, {"DESKTOP"});
    EXPECT_EQ(desktop.exit_status, 0);
    EXPECT_EQ(desktop.out, account.home + "/" + c.names[0] + "\n");
    EXPECT_EQ(desktop.err, "");
    auto unknown = account.run_installed(query, {"SCREENSHOTS"});
    EXPECT_EQ(unknown.exit_status, 0);
    EXPECT_EQ(unknown.out, account.home + "\n");

    std::string listing;
    for (std::size_t i = 0; i < keys.size(); ++i)
        listing += keys[i] + "\t" + account.home + "/" + c.names[i] + "\n";
    auto all = account.run_installed(query, {"--all"});
    EXPECT_EQ(all.exit_status, 0);
    EXPECT_EQ(all.out, listing);
    EXPECT_EQ(all.err, "");
}

// No XDG_CONFIG_DIRS: the install is found under its own prefix, whatever that is, defaults
// and catalogues alike.
TEST(InstalledDefaults, ALoginWithoutConfigDirsFindsTheInstallsOwnDefaults) {
    SKIP_UNLESS_MOUNTS_ALLOWED();
    const login_case& c = *std::find_if(
        login_cases.begin(), login_cases.end(),
        [](const login_case& row) { return row.source == std::string_view("de_DE"); });
    const std::string locale = built_locale(c);
    installed_account account(locale);
    account.config_dirs_variable = false;
    auto login = account.run_installed(bin_dir + "/xdg-homeplaces-update", {});
    if (login.exit_status == no_namespace_status)
        GTEST_SKIP() << no_namespace_reason;
    ASSERT_EQ(login.exit_status, 0) << login.err;
    EXPECT_EQ(login.out + login.err, "");
    for (const std::string& name : c.names)
        EXPECT_TRUE(testing_support::is_directory(account.home + "/" + name)) << name;
    EXPECT_EQ(testing_support::read_file(account.config("homeplaces.locale")), recorded_locale(c));
}

INSTANTIATE_TEST_SUITE_P(Locales, InstalledLogin, testing::ValuesIn(login_cases),
                         [](const auto& info) {
                             std::string name = info.param.source;
                             std::replace(name.begin(), name.end(), '@', '_');
                             return name;
                         });

// `line` is the entire expected standard error, including the prefix, which follows `argv0` and
// not the path of the program.
struct diagnostic_case {
    const char* locale;
    const char* source;
    std::string program;  // as installed
    std::string argv0;
    std::vector<std::string> arguments;
    std::string line;
};

TEST(InstalledTest, DiagnosticsComeInTheLanguageOfTheLocaleWithItsQuotationMarks) {
    SKIP_UNLESS_MOUNTS_ALLOWED();
    const std::string test = test_dir + "/test";
    const std::string bracket = test_dir + "/[";
    const std::vector<diagnostic_case> cases = {
        {"de_DE.UTF-8", "de_DE", test, "test", {"5", "-gt", "x"}, "test: ungültige Ganzzahl „x“\n"},
        {"de_DE.UTF-8",
         "de_DE",
         test,
         "test",
         {"a", "b", "c"},
         "test: „b“: zweistelliger Operator erwartet\n"},
        {"de_DE.UTF-8", "de_DE", bracket, "[", {"a", "=", "a"}, "[: „]“ fehlt\n"},
        {"de_DE.UTF-8",
         "de_DE",
         test,
         "test",
         {"a", "-a", "b", "c"},
         "test: überzähliges Argument „c“\n"},
        {"fr_FR.UTF-8",
         "fr_FR",
         test,
         "test",
         {"5", "-gt", "x"},
         "test: entier invalide «\u00a0x\u00a0»\n"},
        {"ja_JP.UTF-8", "ja_JP", test, "test", {"a", "b"}, "test: 「b」の後に引数がありません\n"},
        {"es_ES.UTF-8", "es_ES", test, "test", {"5", "-gt", "x"}, "test: entero no válido «x»\n"},
        {"it_IT.UTF-8", "it_IT", bracket, "[", {"a", "=", "a"}, "[: «]» mancante\n"},
        {"pt_BR.UTF-8", "pt_BR", test, "test", {"a", "b"}, "test: falta argumento após “b”\n"},
        {"nl_NL.UTF-8",
         "nl_NL",
         test,
         "test",
         {"a", "b", "c"},
         "test: “b”: binaire operator verwacht\n"},
        {"nl_NL.UTF-8", "nl_NL", bracket, "[", {"a", "=", "a"}, "[: “]” ontbreekt\n"},
        {"pl_PL.UTF-8",
         "pl_PL",
         test,
         "test",
         {"5", "-gt", "x"},
         "test: nieprawidłowa liczba całkowita „x”\n"},
        {"ru_RU.UTF-8", "ru_RU", bracket, "[", {"a", "=", "a"}, "[: отсутствует «]»\n"},
        {"uk_UA.UTF-8",
         "uk_UA",
         test,
         "test",
         {"5", "-gt", "x"},
         "test: неправильне ціле число «x»\n"},
        {"zh_CN.UTF-8", "zh_CN", test, "test", {"a", "b", "c"}, "test: “b”：应为二元运算符\n"},
        {"ko_KR.UTF-8", "ko_KR", test, "test", {"a", "b"}, "test: “b” 뒤에 인수가 없습니다\n"},
    };
    for (const diagnostic_case& c : cases) {
        testing_support::build_locale(c.locale, c.source, "UTF-8");
        installed_account account(c.locale);
        auto result = account.run_installed(c.program, c.arguments, c.argv0);
        if (result.exit_status == no_namespace_status)
            GTEST_SKIP() << no_namespace_reason;
        EXPECT_EQ(result.exit_status, 2) << c.locale;
        EXPECT_EQ(result.err, c.line) << c.locale;
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
