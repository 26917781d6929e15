"""The statistics database outlives the run: each end writes a frame, and the growth it stores adds up to the totals of
the Clients tab, also across a restart; a snapshot needs the loader, and says so when it is gone."""

import shutil
import socket
import sqlite3
import struct
import unittest

from product import SOURCE, Home

SAMPLE = SOURCE / "resources/sample/sample.pcap"
STATIONS_START, STATION = 2344, struct.Struct("<69x4s6x10f53x")
OTHER = 8


def client_totals(home):
    content = (home.log_folder / "Clients.dat").read_bytes()
    (size,) = struct.unpack_from("<I", content, STATIONS_START - 4)
    records = STATION.iter_unpack(content[STATIONS_START:][:size])
    # The Other protocol reaches the database only when the option asks for it.
    return {socket.inet_ntoa(address): sum(amount for code, amount in enumerate(amounts) if code != OTHER and
                                           amount >= 0.1) for address, *amounts in records}


def client_growth(home):
    with sqlite3.connect(home.workspace / "vodb/StatDB.mdb") as database:
        rows = database.execute(
            "SELECT Ip, total(Growth) FROM Traffic JOIN Stations USING (Kind, Id) WHERE Kind = 0 GROUP BY Ip")
        return dict(rows.fetchall()), database.execute("SELECT count(*) FROM Frames").fetchone()[0]


class Statistics(unittest.TestCase):
    def test_the_growth_of_two_frames_adds_up_to_the_clients_tab_across_a_restart(self):
        with Home() as home:
            home.install()
            for run in range(2):
                # A copy each time: a file that the workspace has read to its end is not read into it again.
                home.replay(shutil.copy(SAMPLE, home.folder / f"sample{run}.pcap"))
                growth, frames = client_growth(home)
                totals = {address: total for address, total in client_totals(home).items() if total >= 0.1}
                self.assertGreater(len(totals), 2)
                self.assertEqual(frames, run + 2, "the installing run writes a frame too")
                self.assertEqual(growth.keys(), totals.keys())
                for address, total in totals.items():
                    self.assertAlmostEqual(growth[address], total, delta=total * 1e-6, msg=address)
            self.assertEqual((home.workspace / "vodb/DumpDB.tmp").stat().st_size, 0)


if __name__ == "__main__":
    unittest.main()
