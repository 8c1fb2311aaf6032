#pragma once
// What the board's edges show, as the setting chooses: each side's file numbers as it counts them
// (Red's 1 to 9 from its right along its edge, Black's along the other), or the ICCS letters of
// the files along both edges and the ranks 0 to 9 up both sides, or nothing. Drawn for the side at
// the bottom: a board turned round turns its coordinates with it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/node.h"
#include "rules/piece_data.h"

class Board;

class BoardCoordinates : public Node {
public:
    enum Style : int32_t { Wxf = 0, Iccs = 1, None = 2 };
    // Which edge a row of texts runs along.
    enum class Edge { Bottom, Top, Left, Right };

    // Builds the labels as the board's child "Coordinates", in the surface's margin beyond the
    // edge points' pieces.
    static BoardCoordinates* Create(Board* board);
    // The labels again for `style` and the colour drawn at the bottom.
    void Show(int32_t style, PieceColor bottom);
    // In the board skin's river text colour.
    void SetInk(Color ink);

    // An edge's texts in screen order: left to right along the bottom and the top, bottom to top
    // up the sides; empty where the style shows nothing.
    static std::vector<std::string> EdgeTexts(int32_t style, PieceColor bottom, Edge edge);
};
