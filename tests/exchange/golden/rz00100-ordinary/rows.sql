-- Pending invoices without barcode data, stored out of index-key order: amounts to two decimals,
-- an empty number and cipher as "null", no issue date as 20000101, texts as stored (a trailing blank
-- kept, markup characters escaped), a machine number of blanks counting as none, and a goods line
-- stored for an ordinary invoice going out with it.
INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, rzcs, ybs, hzfw, xfmc, wphs, macno, csrq)
VALUES ('4400094140', '00000003', '110101123456789 ', '440301555666777', '2026-11-30 00:00:00', 0.01, 0.004,
        '0396<4+/*-79>1', '2611000103A1', '06', 0, 0, 'y', '不写出', '1', 'JQ001', '2026-12-15 00:00:00');
INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, rzcs, ybs, hzfw, macno, csrq)
VALUES ('1100094140', '00000001', '110101123456789', '310101987654321', '2026-11-02 00:00:00', 1234.5, 209.87,
        '03<4*+-/>56', '2611000101A1', '02', 1, 0, 'N', '   ', '2026-12-15 00:00:00');
INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, rzcs, ybs, hzfw, macno, csrq)
VALUES ('1100094140', '', '110101123456789', 'A&B', NULL, -12.5, 0, NULL, '2611000102A1', '06', 0, 0, NULL, NULL,
        '2026-12-15 00:00:00');
INSERT INTO BarCodeInvDetail (fpdm, fphm, GoodsIndex, GoodsName, GoodsUnit, GoodsNum)
VALUES ('4400094140', '00000003', 1, '办公用品', '箱', '2');
