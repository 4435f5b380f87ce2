-- Certified-consistent invoices: eight children, the issue date as kq and the certification date
-- last; cipher, index key, barcode data, machine number and goods lines stay out.
INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, rq, rzcs, ybs, hzfw, xfmc, wphs, macno,
                    csrq)
VALUES ('3100094140', '00012345', '110101123456789', '310101987654321', '2026-10-31 23:59:59', 50000, 8500,
        '0123456789', '2611000201A1', '00', '2026-12-20 00:00:00', 1, 1, 'Y', '上海某某', '1', 'JQ9',
        '2026-12-15 00:00:00');
INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, rq, rzcs, ybs, csrq)
VALUES ('3100094140', '00012344', '110101123456789', '', '2026-10-30 00:00:00', 0.1, 0.2, NULL, '2611000200A1', '01',
        NULL, 1, 1, '2026-12-15 00:00:00');
INSERT INTO BarCodeInvDetail (fpdm, fphm, GoodsIndex, GoodsName, GoodsUnit, GoodsNum)
VALUES ('3100094140', '00012345', 1, '不写出', '个', '1');
