#pragma once
// What both stores read back alike: a player's and a match's columns, named once in one order and
// turned into records by one reader over a row of either store's results.
#include <cstdint>
#include <string>

#include "server/core/storage.h"

// The player columns, in ReadPlayerRow's order; a statement's own columns come after them.
#define PAVORO_PLAYER_COLUMNS                                                                                  \
    "id, kind, COALESCE(login,''), user_name, locale, email, birthday, gender, avatar, heart, elo, elo_dark, " \
    "win, lose, draw, friend_version, last_active, gift_day, ad_day, ad_count, name_changed"
constexpr int kPlayerColumnCount = 21;

// A match's columns, in ReadMatchRow's order, up to the condition.
#define PAVORO_MATCH_COLUMNS                                                                                    \
    "SELECT id, type, user1, user2, user1_name, user2_name, locale1, locale2, avatar1, avatar2, winner, data, " \
    "created, views FROM matches "

// `row` answers Int(col), Long(col) and Text(col) for one result row.
template <class Row>
PlayerRecord ReadPlayerRow(const Row& row) {
    PlayerRecord p;
    p.Id = row.Int(0);
    p.Kind = static_cast<PlayerKind>(row.Int(1));
    p.Login = row.Text(2);
    p.UserName = row.Text(3);
    p.Locale = row.Text(4);
    p.Email = row.Text(5);
    p.Birthday = row.Text(6);
    p.Gender = row.Int(7);
    p.Avatar = row.Long(8);
    p.Heart = row.Int(9);
    p.Elo = row.Int(10);
    p.EloDark = row.Int(11);
    p.Win = row.Int(12);
    p.Lose = row.Int(13);
    p.Draw = row.Int(14);
    p.FriendVersion = row.Int(15);
    p.LastActive = row.Long(16);
    p.GiftDay = row.Int(17);
    p.AdDay = row.Int(18);
    p.AdCount = row.Int(19);
    p.NameChanged = row.Int(20) != 0;
    return p;
}

template <class Row>
StoredMatch ReadMatchRow(const Row& row) {
    StoredMatch m;
    m.Id = row.Int(0);
    m.Type = row.Int(1);
    m.UserId1 = row.Int(2);
    m.UserId2 = row.Int(3);
    m.User1Name = row.Text(4);
    m.User2Name = row.Text(5);
    m.Locale1 = row.Text(6);
    m.Locale2 = row.Text(7);
    m.Avatar1 = row.Long(8);
    m.Avatar2 = row.Long(9);
    m.WinnerId = row.Int(10);
    m.Data = row.Text(11);
    m.Created = row.Long(12);
    m.Views = row.Int(13);
    return m;
}
