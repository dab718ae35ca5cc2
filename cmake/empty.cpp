// keeps nw_game non-empty before the game has sources
