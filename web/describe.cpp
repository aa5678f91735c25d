#include "web/describe.h"

#include "layouts/editors.h"
#include "layouts/main_layout.h"

#include <cstdio>
#include <string_view>

namespace korvalla::web {

namespace {

using layouts::Colour;
using layouts::ControlLayout;
using layouts::TwipsRect;

// A JSON text built in order: values separated by commas, objects and arrays opened and closed.
class Json {
public:
    // The bracket counts as a value of the container round it, so it may need a comma before it,
    // while the first value inside it must have none.
    Json& open(char bracket) { separate(); text_ += bracket; first_ = true; return *this; }
    // One flag is enough for any depth: once a bracket closes, the container round it holds at
    // least one value, so whatever follows there needs a comma.
    Json& close(char bracket) { text_ += bracket; first_ = false; return *this; }
    // The name takes the comma, if one is due, and setting the flag again keeps one from landing
    // between the colon and the value. So
    // open('{').key("a").number(1).key("b").number(2).close('}') gives {"a":1,"b":2}.
    Json& key(std::string_view name) { string(name); text_ += ':'; first_ = true; return *this; }
    Json& string(std::string_view value)
    {
        separate();
        text_ += '"';
        for (const char c : value) {
            if (c == '"' || c == '\\') {
                text_ += '\\';
                // JSON allows neither a bare quote nor a bare backslash inside a string, so each
                // gets a backslash before it.
                text_ += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                text_ += escaped;
            } else {
                text_ += c;
            }
        }
        text_ += '"';
        return *this;
    }
    // A null pointer becomes JSON null, which the page can tell from an empty string; string()
    // cannot take a null pointer.
    Json& text(const char* value) { return value ? string(value) : raw("null"); }
    Json& number(double value)
    {
        char digits[32];
        // %g writes no needless zeros, so 1200.0 gives 1200 and 8.25 stays 8.25. It keeps six
        // significant digits, so whole numbers up to 999999 come out in full.
        std::snprintf(digits, sizeof digits, "%g", value);
        return raw(digits);
    }
    Json& boolean(bool value) { return raw(value ? "true" : "false"); }
    Json& raw(std::string_view value) { separate(); text_ += value; return *this; }
    // Moves the text out, so this is the last call on a builder.
    std::string take() { return std::move(text_); }

private:
    void separate()
    {
        if (!first_)
            text_ += ',';
        first_ = false;
    }

    std::string text_;
    bool first_ = true;
};

// A resource path (":/images/dino.gif") as the site's own address ("images/dino.gif").
const char* siteAddress(const char* resource)
{
    // The result points into the given string and owns nothing. Null and paths without the prefix
    // come back as they are, and text() then writes a null as JSON null.
    return resource && std::string_view(resource).starts_with(":/") ? resource + 2 : resource;
}

void colour(Json& json, std::string_view name, const Colour& value)
{
    json.key(name);
    if (!value.isSet()) {
        json.raw("null");
        return;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06x", static_cast<unsigned>(layouts::designRgb(value)));
    json.string(hex);
}

// Four numbers in the fixed order left, top, width, height, still in twips; the page has
// twipsPerPixel from the top of the text to convert them.
void place(Json& json, std::string_view name, const TwipsRect& value)
{
    json.key(name).open('[').number(value.left).number(value.top).number(value.width).number(value.height).close(']');
}

const char* kindName(ControlLayout::Kind kind)
{
    // With no default case, a compiler that warns about unhandled enumerators can point out a new
    // kind; a value outside the list gets the empty name.
    switch (kind) {
    case ControlLayout::Kind::FieldBox: return "fieldBox";
    case ControlLayout::Kind::Label: return "label";
    case ControlLayout::Kind::TransparentLabel: return "transparentLabel";
    case ControlLayout::Kind::Button: return "button";
    case ControlLayout::Kind::GraphicalButton: return "graphicalButton";
    case ControlLayout::Kind::ChoiceList: return "choiceList";
    }
    return "";
}

void describeMain(Json& json)
{
    const layouts::MainLayout& main = layouts::mainLayout();
    json.key("main").open('{');
    json.key("name").text(main.name).key("caption").text(main.caption);
    json.key("width").number(main.clientWidth).key("height").number(main.clientHeight);
    colour(json, "background", main.background);
    json.key("icon").text(siteAddress(main.icon));
    json.key("label").open('{').key("name").text(main.labelName).key("text").text(main.labelText);
    place(json, "place", main.labelPlace);
    json.key("fontPoints").number(main.labelFontPoints);
    colour(json, "back", main.labelBack);
    colour(json, "fore", main.labelFore);
    json.close('}');
    json.key("pictures").open('[');
    for (const layouts::PictureLayout& picture : main.pictures) {
        json.open('{').key("name").text(picture.name).key("image").text(siteAddress(picture.image));
        place(json, "place", picture.place);
        colour(json, "back", picture.back);
        json.close('}');
    }
    json.close(']');
    json.key("fileMenu").text(main.fileMenu).key("exitEntry").text(main.exitEntry);
    json.key("editorsMenu").text(main.editorsMenu).key("submenus").open('[');
    for (const layouts::EditorSubmenu& submenu : main.editorSubmenus) {
        json.open('{').key("text").text(submenu.text).key("name").text(submenu.name).key("entries").open('[');
        for (const layouts::EditorMenuEntry& entry : submenu.entries)
            json.open('{').key("text").text(entry.text).key("name").text(entry.name).key("editor").text(entry.editorId).close('}');
        json.close(']').close('}');
    }
    json.close(']');
    json.key("notesEntry").text(main.notesEntry).key("notesText").text(main.notesText);
    json.close('}');
}

void describeEditor(Json& json, const layouts::Editor& editor)
{
    const EditorDefinition& game = editor.definition;
    const layouts::EditorLayout& layout = editor.layout;
    json.open('{').key("id").string(game.id).key("caption").string(game.caption);
    json.key("console");
    if (game.console)
        json.string(game.console->name);
    else
        json.raw("null");
    // Each field, cheat and the choice with the control that shows it.
    json.key("fields").open('[');
    for (std::size_t i = 0; i < game.fields.size(); ++i)
        json.open('{').key("label").string(game.fields[i].label).key("control").text(layout.fieldBoxes[i]).close('}');
    json.close(']').key("cheats").open('[');
    for (std::size_t i = 0; i < game.cheats.size(); ++i)
        json.open('{').key("name").string(game.cheats[i].name).key("control").text(layout.cheatButtons[i]).close('}');
    json.close(']').key("choice");
    if (game.choice) {
        json.open('{').key("control").text(layout.choiceList).key("entries").open('[');
        for (const ChoiceField::Entry& entry : game.choice->entries)
            json.string(entry.text);
        json.close(']').close('}');
    } else {
        json.raw("null");
    }
    json.key("helpText");
    if (game.helpText)
        json.string(*game.helpText);
    else
        json.raw("null");

    json.key("layout").open('{');
    json.key("width").number(layout.clientWidth).key("height").number(layout.clientHeight);
    colour(json, "background", layout.background);
    json.key("minimizeBox").boolean(layout.minimizeBox).key("centred").boolean(layout.centred);
    json.key("inTaskBar").boolean(layout.inTaskBar).key("icon").text(siteAddress(layout.icon));
    json.key("fileMenu").text(layout.fileMenu).key("loadEntry").text(layout.loadEntry);
    json.key("exitEntry").text(layout.exitEntry).key("undoEntry").text(layout.undoEntry);
    json.key("helpEntry").text(layout.helpEntry).key("saveButton").text(layout.saveButton);
    json.key("controls").open('[');
    for (const ControlLayout& control : layout.controls) {
        json.open('{').key("name").text(control.name).key("kind").text(kindName(control.kind));
        json.key("text").text(control.text);
        place(json, "place", control.place);
        json.key("fontPoints").number(control.fontPoints);
        colour(json, "back", control.back);
        colour(json, "fore", control.fore);
        json.close('}');
    }
    json.close(']').key("tabOrder").open('[');
    for (const char* name : layout.tabOrder)
        json.text(name);
    json.close(']').close('}');
    json.close('}');
}

}  // namespace

std::string describeWindows()
{
    Json json;
    json.open('{');
    json.key("twipsPerPixel").number(layouts::twipsPerPixel);
    describeMain(json);
    json.key("editors").open('[');
    for (const layouts::Editor& editor : layouts::editors())
        describeEditor(json, editor);
    json.close(']');
    json.close('}');
    return json.take();
}

}  // namespace korvalla::web
