/*
 * Labels the four edges of the board. Create builds a row of labels per edge once; Show then
 * rewrites their texts from EdgeTexts for the chosen style and the colour at the bottom, hiding
 * rows that have none. Label order ties the two together: texts and children both run left to
 * right or bottom to top.
 */
#include "game/board_coordinates.h"

#include "game/board.h"
#include "game/board_skin.h"
#include "platform/engine/widgets.h"

namespace {

constexpr float kOut = 0.54f;   // a label's distance from the grid's edge: beyond an edge piece
constexpr int kFont = 28;       // hundredths of a unit
constexpr float kLabel = 0.34f;

// These names are lookup keys: Create gives them to the rows and Show finds the rows by them.
const char* EdgeName(BoardCoordinates::Edge edge) {
    switch (edge) {
        case BoardCoordinates::Edge::Bottom: return "Bottom";
        case BoardCoordinates::Edge::Top: return "Top";
        case BoardCoordinates::Edge::Left: return "Left";
        case BoardCoordinates::Edge::Right: return "Right";
    }
    return "";
}

}  // namespace

// An empty result means the edge stays blank, as for the left and right edges in WXF or all edges
// in an unlisted style.
std::vector<std::string> BoardCoordinates::EdgeTexts(int32_t style, PieceColor bottom, Edge edge) {
    std::vector<std::string> out;
    const bool across = edge == Edge::Bottom || edge == Edge::Top;
    // The files are never mirrored: column 0 is drawn at the left whichever side is at the bottom.
    if (style == Wxf && across) {
        const PieceColor side = edge == Edge::Bottom ? bottom : Opposite(bottom);
        // Each side counts files from its own right. With Red at the bottom, the lower edge reads
        // 9 to 1 and the upper edge 1 to 9.
        for (int x = 0; x < 9; ++x) out.push_back(std::to_string(side == PieceColor::Blue ? x + 1 : 9 - x));
    } else if (style == Iccs) {
        // Files read a to i on both edges. Ranks start at the lowest display row: 0 with Red at
        // the bottom, 9 with Blue.
        if (across) {
            for (int x = 0; x < 9; ++x) out.push_back(std::string(1, static_cast<char>('a' + x)));
        } else {
            // Ranks count from Red's edge: upwards while Red is at the bottom.
            for (int row = 0; row < 10; ++row)
                out.push_back(std::to_string(bottom == PieceColor::Blue ? 9 - row : row));
        }
    }
    return out;
}

BoardCoordinates* BoardCoordinates::Create(Board* board) {
    auto* c = board->AddChild<BoardCoordinates>("Coordinates");
    const Vec2 o = board->originPos;
    const float s = Board::SPACE;
    for (Edge edge : {Edge::Bottom, Edge::Top, Edge::Left, Edge::Right}) {
        auto* row = c->AddChild<Node>(EdgeName(edge));
        const bool across = edge == Edge::Bottom || edge == Edge::Top;
        for (int i = 0; i < (across ? 9 : 10); ++i) {
            auto* label = row->AddChild<Label>(std::to_string(i));
            Vec2 at;
            // With the default origin, the bottom labels sit at y = -4.32 and the right ones at x
            // = 3.90.
            if (edge == Edge::Bottom) at = {o.x + i * s, o.y - kOut};
            else if (edge == Edge::Top) at = {o.x + i * s, o.y + 9 * s + kOut};
            else if (edge == Edge::Left) at = {o.x - kOut, o.y + i * s};
            else at = {o.x + 8 * s + kOut, o.y + i * s};
            label->SetLocalPosition(at);
            label->SetSizeDelta({kLabel, kLabel});
            label->SetFontSize(kFont);
            label->SetWordWrap(false);
            label->SetSortingOrder(BoardArt::InkOrder);
        }
    }
    return c;
}

void BoardCoordinates::Show(int32_t style, PieceColor bottom) {
    for (Edge edge : {Edge::Bottom, Edge::Top, Edge::Left, Edge::Right}) {
        Node* row = Find(EdgeName(edge));
        if (!row) continue;
        const std::vector<std::string> texts = EdgeTexts(style, bottom, edge);
        // A hidden row keeps its old texts, which are replaced below whenever it is shown again.
        row->SetActive(!texts.empty());
        // Bounded by both counts, so a row with fewer children than texts is not overrun.
        for (size_t i = 0; i < texts.size() && i < row->ChildCount(); ++i)
            if (auto* label = dynamic_cast<Label*>(row->Child(i))) label->SetText(texts[i]);
    }
}

void BoardCoordinates::SetInk(Color ink) {
    // Colours existing labels, so it has to follow Create; Show leaves the colour alone.
    for (Label* label : FindAll<Label>()) label->SetColor(ink);
}
