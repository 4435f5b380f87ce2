#pragma once

#include <QString>
#include <QVector>

#include "messageservice.h"

class Connection;

// The operators of the signed-in enterprise (table qv_user of its data file): adding, renaming,
// deleting, their rights and the signed-in operator's own password. Every change that succeeds
// writes one operation-log row; a change that fails or is refused writes none.
//
// Only the administrator maintains operators and rights; any operator may change his own password.
namespace operators {

// The longest code and password the sign-in takes; an operator is never given longer ones.
constexpr int signInCodeLength = 10;
constexpr int signInPasswordLength = 15;

// Who asks for a change.
struct Actor {
    QString code;  // the signed-in operator's code as stored
    bool isAdmin = false;
};

// The rights an operator holds, one per yes/no column of qv_user (f_delAll is never written here).
struct Rights {
    bool scan = false;
    bool query = false;
    bool edit = false;
    bool in = false;
    bool out = false;
    bool back = false;
    bool print = false;
    bool sdlr = false;
    bool sysconf = false;
    bool rest = false;
};

// One right: its column, its check box caption and the list's column title.
struct RightColumn {
    const char* column;
    const char* caption;
    const char* title;
    bool Rights::*member;
};
// The rights in the order of the rights page; f_rest last (its box is never shown).
const QVector<RightColumn>& rightColumns();

// What an action came to, with the message the operator is to see (empty: none).
struct Outcome {
    enum Kind { Done, Refused, Failed };
    Kind kind = Done;
    QString text;
    MsgIcon icon = MsgIcon::None;
    bool done() const { return kind == Done; }
};

// The built-in administrator, whatever the letter case.
bool isAdministrator(const QString& code);

// Refusals that come before any page is shown or any question is asked.
Outcome checkMaintenance(const Actor& actor);
Outcome checkRightsChange(const Actor& actor, const QString& code);
Outcome checkDeletion(const Actor& actor, const QString& code);

// conn: an open connection on the enterprise data file.
Outcome addOperator(Connection& conn, const Actor& actor, const QString& code, const QString& name,
                    const QString& password);
Outcome renameOperator(Connection& conn, const Actor& actor, const QString& code, const QString& name);
Outcome saveRights(Connection& conn, const Actor& actor, const QString& code, const QString& name,
                   const Rights& rights);
// The confirmation question belongs to the caller, between checkDeletion and this.
Outcome deleteOperator(Connection& conn, const Actor& actor, const QString& code, const QString& name);

// The stored password hash of an operator ("" when there is no such operator).
QString storedPassword(Connection& conn, const QString& code);
// Changes the password of userCode, whose stored hash the caller read before; the old password is
// verified against it. The new password is stored as typed; blanks alone are no password.
Outcome changeOwnPassword(Connection& conn, const QString& userCode, const QString& stored, const QString& oldPassword,
                          const QString& newPassword, const QString& confirmation);

}  // namespace operators
