-- Amounts as stored in the floating-point columns, written from whole fen with two decimals: no
-- thousands separator, a minus sign before a negative amount, and a half fen rounded away from zero;
-- less than half a fen below zero is zero, never "-0.00".
INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, rzcs, ybs, csrq)
VALUES ('1100094140', '00000011', '110101123456789', '310101987654321', '2026-11-02 00:00:00', 100, 13,
        'm1', '2611000111A1', '06', 0, 0, '2026-12-15 00:00:00');
INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, rzcs, ybs, csrq)
VALUES ('1100094140', '00000012', '110101123456789', '310101987654321', '2026-11-02 00:00:00', 1234.5, 0.005,
        'm2', '2611000112A1', '06', 0, 0, '2026-12-15 00:00:00');
INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, rzcs, ybs, csrq)
VALUES ('1100094140', '00000013', '110101123456789', '310101987654321', '2026-11-02 00:00:00', 0, -0.004,
        'm3', '2611000113A1', '06', 0, 0, '2026-12-15 00:00:00');
INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, rzcs, ybs, csrq)
VALUES ('1100094140', '00000014', '110101123456789', '310101987654321', '2026-11-02 00:00:00', -12.3, -0.005,
        'm4', '2611000114A1', '02', 1, 0, '2026-12-15 00:00:00');
INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, rzcs, ybs, csrq)
VALUES ('1100094140', '00000015', '110101123456789', '310101987654321', '2026-11-02 00:00:00', 1234567.89,
        -1234567.89, 'm5', '2611000115A1', '06', 0, 0, '2026-12-15 00:00:00');
