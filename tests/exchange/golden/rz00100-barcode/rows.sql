-- Invoices read from the two-dimensional barcode: names and goods-line count after the fixed ten,
-- the machine number and "02" when there is one, then the goods lines in the order they were
-- stored (empty texts as empty elements); an empty seller name is "null"; a character GBK lacks
-- goes out as a character reference.
INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, rzcs, ybs, hzfw, xfmc, gfmc, wphs, macno,
                    mytx, csrq)
VALUES ('1100021001', '12345678', '110101123456789', '110108700000001', '2026-12-01 00:00:00', 8547.01, 1111.11,
        '12345678901234567890', '2612000101A2', '06', 0, 0, 'Y', '北京某某有限公司', '测试企业', '3', '499098765432',
        '02', '2027-01-10 00:00:00');
INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, rzcs, ybs, hzfw, xfmc, gfmc, wphs, macno,
                    csrq)
VALUES ('1100021001', '12345679', '110101123456789', '110108700000002', '2026-12-02 00:00:00', 100, 17,
        'abcdefghijklmnopqrst', '2612000102A2', '02', 2, 1, 'Y', '', 'Ω商贸😀', '12', NULL, '2027-01-10 00:00:00');
INSERT INTO BarCodeInvDetail (fpdm, fphm, GoodsIndex, GoodsName, GoodsUnit, GoodsNum)
VALUES ('1100021001', '12345678', 1, '钢材', '吨', '1.5');
INSERT INTO BarCodeInvDetail (fpdm, fphm, GoodsIndex, GoodsName, GoodsUnit, GoodsNum)
VALUES ('1100021001', '99999999', 1, '别的发票', '个', '1');
INSERT INTO BarCodeInvDetail (fpdm, fphm, GoodsIndex, GoodsName, GoodsUnit, GoodsNum)
VALUES ('1100021001', '12345678', 2, '', NULL, '10');
INSERT INTO BarCodeInvDetail (fpdm, fphm, GoodsIndex, GoodsName, GoodsUnit, GoodsNum)
VALUES ('1100021001', '12345678', 3, '运输&装卸', '次', '1');
