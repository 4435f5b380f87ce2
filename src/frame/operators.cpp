/*
 * Carries out the operator actions on qv_user, each returning an Outcome that pairs its kind with
 * the message and icon the operator is to see. Every maintenance action repeats the administrator
 * check that callers can also run beforehand through the check functions. Writes go through
 * changesOneRow, so a database error and a statement that touches no row both end in the action's
 * fixed failure message. The log row is written only after that write reports success.
 */
#include "operators.h"

#include <QSqlQuery>

#include "connection.h"
#include "datamodule.h"

namespace operators {

namespace {
// Widths of f_user and f_name; longer values would not fit the columns.
constexpr int codeWidth = 20;
constexpr int nameWidth = 50;

// Compared with the upper-cased code, so "admin" and "Admin" match it too.
const QString administratorCode = QStringLiteral("ADMIN");

// With no text the icon is None, so the caller shows nothing; done("...") shows an information box
// instead.
Outcome done(const QString& text = {}) {
    return {Outcome::Done, text, text.isEmpty() ? MsgIcon::None : MsgIcon::Information};
}
Outcome refused(const QString& text, MsgIcon icon) {
    return {Outcome::Refused, text, icon};
}
Outcome failed(const QString& text) {
    return {Outcome::Failed, text, MsgIcon::Error};
}

Outcome notAdministrator() {
    return refused(QStringLiteral("只有系统管理员才能维护操作员和设置权限！"), MsgIcon::Warning);
}

// Runs one changing statement; false when it fails or touches no row (the operator is gone).
bool changesOneRow(Connection& conn, const QString& sql, const QVariantList& values) {
    try {
        return conn.exec(sql, values).numRowsAffected() > 0;
    } catch (const DbError&) {
        // The error is swallowed: callers only learn false and report their own fixed message.
        return false;
    }
}
}  // namespace

// Built once on first call; its order sets both the order of the rights page and the order of the
// SET assignments and their values in saveRights.
const QVector<RightColumn>& rightColumns() {
    static const QVector<RightColumn> columns{
        {"f_scan", "扫描", "是否可扫描", &Rights::scan},
        {"f_query", "查询", "是否可查询", &Rights::query},
        {"f_edit", "修改", "是否可编辑", &Rights::edit},
        {"f_in", "导入", "是否可导入", &Rights::in},
        {"f_out", "导出", "是否可导出", &Rights::out},
        {"f_back", "备份", "是否可备份", &Rights::back},
        {"f_print", "打印", "是否可打印", &Rights::print},
        {"f_sdlr", "手动录入", "是否可手动录入", &Rights::sdlr},
        {"f_sysconf", "系统设置", "是否可参数设置", &Rights::sysconf},
        {"f_rest", "恢复", "是否可恢复", &Rights::rest},
    };
    return columns;
}

bool isAdministrator(const QString& code) {
    return code.toUpper() == administratorCode;
}

Outcome checkMaintenance(const Actor& actor) {
    return actor.isAdmin ? done() : notAdministrator();
}

// The administrator check comes first, so a non-administrator asking about ADMIN hears that he is
// no administrator, not that the administrator's rights cannot be changed.
Outcome checkRightsChange(const Actor& actor, const QString& code) {
    if (!actor.isAdmin) return notAdministrator();
    if (isAdministrator(code)) return refused(QStringLiteral("不能修改管理员的权限！"), MsgIcon::Warning);
    return done();
}

Outcome checkDeletion(const Actor& actor, const QString& code) {
    if (!actor.isAdmin) return notAdministrator();
    if (isAdministrator(code)) return refused(QStringLiteral("管理员不能删除！"), MsgIcon::Warning);
    return done();
}

Outcome addOperator(Connection& conn, const Actor& actor, const QString& code, const QString& name,
                    const QString& password) {
    if (!actor.isAdmin) return notAdministrator();
    // Only the code is trimmed, and it is stored trimmed; the name is stored as given and the
    // password is encoded as typed.
    const QString trimmedCode = code.trimmed();
    // An operator without a code could never be told apart at sign-in.
    if (trimmedCode.isEmpty()) return refused(QStringLiteral("操作员代码不能为空！"), MsgIcon::Error);
    // One failure message serves the lookup error, an over-long code or name, and a failed insert.
    const Outcome failure = failed(QStringLiteral("新增用户失败，请重新操作！"));
    try {
        // Codes are told apart without regard to case, as the sign-in locates them.
        if (conn.scalar(QStringLiteral("SELECT 1 FROM qv_user WHERE f_user = ? COLLATE NOCASE"), {trimmedCode})
                .isValid())
            return refused(QStringLiteral("此操作员代码已存在，请改用其他代码！"), MsgIcon::Warning);
    } catch (const DbError&) {
        return failure;
    }
    // Checked after the duplicate lookup: code "a" with a blank password, when "A" exists, is
    // refused as a duplicate.
    if (password.trimmed().isEmpty()) return refused(QStringLiteral("密码不能为空！"), MsgIcon::Error);
    // The code's width is counted after trimming and the name's as given: a 21-character code
    // fails with the generic message, not a refusal.
    if (trimmedCode.size() > codeWidth || name.size() > nameWidth) return failure;
    if (!changesOneRow(conn, QStringLiteral("INSERT INTO qv_user (f_user, f_name, f_password) VALUES (?, ?, ?)"),
                       {trimmedCode, name, TDataModule1::EncodePassword(password)}))
        return failure;
    WriteRizi(QStringLiteral("增加用户：") + name);
    return done(QStringLiteral("新增用户成功！"));
}

Outcome renameOperator(Connection& conn, const Actor& actor, const QString& code, const QString& name) {
    if (!actor.isAdmin) return notAdministrator();
    const Outcome failure = failed(QStringLiteral("修改操作员失败，请重新操作！"));
    // The code is used untrimmed and is not checked for width; an empty code fails without
    // touching the file.
    if (code.isEmpty() || name.size() > nameWidth) return failure;
    if (!changesOneRow(conn, QStringLiteral("UPDATE qv_user SET f_name = ? WHERE f_user = ?"), {name, code}))
        return failure;
    WriteRizi(QStringLiteral("修改了") + code + QStringLiteral("的操作员名称为：") + name);
    return done(QStringLiteral("修改操作员成功！"));
}

Outcome saveRights(Connection& conn, const Actor& actor, const QString& code, const QString& name,
                   const Rights& rights) {
    if (const Outcome check = checkRightsChange(actor, code); !check.done()) return check;
    QString assignments;
    QVariantList values;
    // For the ten columns this builds "f_scan = ?, f_query = ?, ..." and the values in the same
    // order, then appends the code for the WHERE.
    for (const RightColumn& right : rightColumns()) {
        if (!assignments.isEmpty()) assignments += QStringLiteral(", ");
        assignments += QLatin1String(right.column) + QStringLiteral(" = ?");
        values << (rights.*right.member ? 1 : 0);
    }
    values << code;
    if (!changesOneRow(conn, QStringLiteral("UPDATE qv_user SET ") + assignments + QStringLiteral(" WHERE f_user = ?"),
                       values))
        return failed(QStringLiteral("修改用户权限失败，请重新操作！"));
    // The log names the operator by the name passed in, not by code.
    WriteRizi(QStringLiteral("修改了") + name + QStringLiteral("的权限"));
    return done(QStringLiteral("修改用户权限成功！"));
}

Outcome deleteOperator(Connection& conn, const Actor& actor, const QString& code, const QString& name) {
    if (const Outcome check = checkDeletion(actor, code); !check.done()) return check;
    if (!changesOneRow(conn, QStringLiteral("DELETE FROM qv_user WHERE f_user = ?"), {code}))
        return failed(QStringLiteral("删除用户失败，请重新操作！"));
    // Logged only once the operator is really gone.
    WriteRizi(QStringLiteral("删除了用户") + name);
    return done();
}

QString storedPassword(Connection& conn, const QString& code) {
    // No try here: a DbError from the lookup reaches the caller.
    return conn.scalar(QStringLiteral("SELECT f_password FROM qv_user WHERE f_user = ?"), {code}).toString();
}

Outcome changeOwnPassword(Connection& conn, const QString& userCode, const QString& stored, const QString& oldPassword,
                          const QString& newPassword, const QString& confirmation) {
    // Order matters: an empty new password is refused before the old one is verified, and a
    // mismatch only after that. New " abc" with confirmation "abc" passes, and " abc" is stored.
    if (newPassword.trimmed().isEmpty()) return refused(QStringLiteral("新密码不能为空，请重新输入！"), MsgIcon::Error);
    if (!TDataModule1::VerifyPassword(oldPassword, stored))
        return refused(QStringLiteral("旧密码输入错误，请重新输入！"), MsgIcon::Error);
    // Blanks around either do not count here, as they do not for the emptiness check; the new
    // password is stored as typed.
    if (newPassword.trimmed() != confirmation.trimmed())
        return refused(QStringLiteral("新密码两次输入不一致，请重新输入！"), MsgIcon::Error);
    // An empty userCode fails without any statement being run.
    if (userCode.isEmpty() || !changesOneRow(conn, QStringLiteral("UPDATE qv_user SET f_password = ? WHERE f_user = ?"),
                                             {TDataModule1::EncodePassword(newPassword), userCode}))
        return failed(QStringLiteral("密码修改失败，请重新操作！"));
    WriteRizi(QStringLiteral("修改了密码"));
    return done(QStringLiteral("密码修改成功！"));
}

}  // namespace operators
