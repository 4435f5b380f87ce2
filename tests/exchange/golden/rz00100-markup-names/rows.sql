-- Names with markup characters, quotes and characters GBK lacks, in the head and in a barcode
-- invoice's seller and buyer names: escaped where the markup needs it, the others as character
-- references, the rest of the value as it stands. The euro sign has a byte in the GBK table in use
-- (code page 936: 0x80), so it is written as that byte.
INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, rzcs, ybs, hzfw, xfmc, gfmc, wphs, macno,
                    csrq)
VALUES ('1100021001', '12345678', '110101123456789', '110108700000001', '2026-12-01 00:00:00', 10, 1.3,
        'c1', '2612000101A2', '06', 0, 0, 'Y', 'A&B<销方>"公司"''€', '甲&乙 😀', '0', NULL, '2027-01-10 00:00:00');
