// The engine as the page calls it, through embind: an editor per window, with the files the page
// hands it (core/browser_files.h), the rule of the field boxes and the words of the Saved! and undo
// boxes.
#include "core/browser_files.h"
#include "core/editor_state.h"
#include "core/field_text.h"
#include "games/game_editors.h"
#include "web/describe.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

namespace korvalla::web {

namespace {

using emscripten::val;

// Turns the result into a plain JavaScript object with a kind and a message. Whatever is neither
// Done nor Failed is reported as "skipped".
val outcomeOf(const Outcome& outcome)
{
    val result = val::object();
    result.set("kind", outcome.kind == Outcome::Kind::Done     ? "done"
                       : outcome.kind == Outcome::Kind::Failed ? "failed"
                                                               : "skipped");
    result.set("message", outcome.message);
    return result;
}

void putFile(const std::string& name, const val& bytes, double modifiedMilliseconds);
val fileBytes(const std::string& name);

// One editor window's state, and its files: a folder of its own (see browser_files.h).
class Editor {
public:
    explicit Editor(const std::string& id) : state_(gameEditor(id)), folder_(++lastFolder) {}
    ~Editor() { dropBrowserFolder(folder_); }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    val load(const std::string& name) { useBrowserFolder(folder_); return outcomeOf(state_.load(name, MissingFile::Refuse)); }
    val save() { useBrowserFolder(folder_); return outcomeOf(state_.save()); }
    val undoSave() { useBrowserFolder(folder_); return outcomeOf(state_.undoSave()); }
    bool canUndoSave() const { return state_.canUndoSave(); }
    std::string currentPath() const { return state_.currentPath(); }
    // The page words a file's name itself (boxes.js) and gives it as it shows it.
    std::string savedText(const std::string& shownName) const
    {
        return state_.savedText([&shownName](const std::string&) { return shownName; });
    }
    std::string fieldText(std::size_t field) const { return state_.fieldText(field); }
    void setFieldText(std::size_t field, const std::string& text) { state_.setFieldText(field, text); }
    std::string cheatCaption(std::size_t cheat) const { return std::string(state_.cheatCaption(cheat)); }
    bool armed(std::size_t cheat) const { return state_.armed(cheat); }
    void toggle(std::size_t cheat) { state_.toggle(cheat); }
    std::string chosenText() const { return state_.chosenText(); }
    void choose(const std::string& text) { state_.choose(text); }
    void putFile(const std::string& name, const val& bytes, double modifiedMilliseconds)
    {
        useBrowserFolder(folder_);
        web::putFile(name, bytes, modifiedMilliseconds);
    }
    val fileBytes(const std::string& name) { useBrowserFolder(folder_); return web::fileBytes(name); }
    void dropFile(const std::string& name) { useBrowserFolder(folder_); dropBrowserFile(name); }

private:
    static inline std::uint64_t lastFolder = 0;
    EditorState state_;
    std::uint64_t folder_;
};

// The time comes as a double because that is what a JavaScript number is; a 64-bit integer would
// not fit one exactly.
void putFile(const std::string& name, const val& bytes, double modifiedMilliseconds)
{
    std::vector<Byte> copy(bytes["length"].as<std::size_t>());
    // The view is a window onto the vector's own memory, and the array's set() writes the page's
    // bytes through it. The vector must have its full length first, and the view must not be kept,
    // since it goes stale when the memory grows or the vector moves.
    val(emscripten::typed_memory_view(copy.size(), copy.data())).call<void>("set", bytes);
    // Milliseconds become nanoseconds. The cast comes first and drops any fraction, so 1500.7
    // gives 1500 and then 1500000000.
    putBrowserFile(name, std::move(copy), static_cast<std::int64_t>(modifiedMilliseconds) * 1'000'000);
}

// A copy of the file's bytes as a Uint8Array; null where there is no such file.
val fileBytes(const std::string& name)
{
    const std::vector<Byte>* bytes = browserFile(name);
    if (!bytes)
        return val::null();
    // slice() makes an array with storage of its own, so the page's bytes stay valid when the
    // stored file changes or the memory grows. An empty file gives an empty array, not null.
    return val(emscripten::typed_memory_view(bytes->size(), bytes->data())).call<val>("slice");
}

// A field box's edit as the page's input gives it, in the page's UTF-16.
bool keepsToOneTypedCharacterOf(const std::u16string& before, const std::u16string& after)
{
    return keepsToOneTypedCharacter(before, after);
}

std::string savedHeadingText()
{
    return std::string(savedHeading);
}

std::string undoneHeadingText()
{
    return std::string(undoneHeading);
}

}  // namespace

EMSCRIPTEN_BINDINGS(korvalla)
{
    emscripten::function("describeWindows", &describeWindows);
    emscripten::function("keepsToOneTypedCharacter", &keepsToOneTypedCharacterOf);
    emscripten::function("savedHeading", &savedHeadingText);
    emscripten::function("undoneHeading", &undoneHeadingText);
    emscripten::class_<Editor>("Editor")
        .constructor<const std::string&>()
        .function("load", &Editor::load)
        .function("save", &Editor::save)
        .function("undoSave", &Editor::undoSave)
        .function("canUndoSave", &Editor::canUndoSave)
        .function("currentPath", &Editor::currentPath)
        .function("savedText", &Editor::savedText)
        .function("fieldText", &Editor::fieldText)
        .function("setFieldText", &Editor::setFieldText)
        .function("cheatCaption", &Editor::cheatCaption)
        .function("armed", &Editor::armed)
        .function("toggle", &Editor::toggle)
        .function("chosenText", &Editor::chosenText)
        .function("choose", &Editor::choose)
        .function("putFile", &Editor::putFile)
        .function("fileBytes", &Editor::fileBytes)
        .function("dropFile", &Editor::dropFile);
}

}  // namespace korvalla::web
