"""The statistics database outlives the run: each end writes a frame, and the growth it stores adds up to the totals of
the Clients tab, also across a restart; a snapshot needs the loader, and says so when it is gone."""

import shutil
import unittest

from product import SOURCE, Home, client_growth, client_totals

SAMPLE = SOURCE / "resources/sample/sample.pcap"


class Statistics(unittest.TestCase):
    def test_the_growth_of_two_frames_adds_up_to_the_clients_tab_across_a_restart(self):
        with Home() as home:
            home.install()
            for run in range(2):
                # A copy each time: a file that the workspace has read to its end is not read into it again.
                home.replay(shutil.copy(SAMPLE, home.folder / f"sample{run}.pcap"))
                growth, frames = client_growth(home.workspace)
                totals = {address: total for address, total in client_totals(home.workspace).items() if total >= 0.1}
                self.assertGreater(len(totals), 2)
                self.assertEqual(frames, run + 2, "the installing run writes a frame too")
                self.assertEqual(growth.keys(), totals.keys())
                for address, total in totals.items():
                    self.assertAlmostEqual(growth[address], total, delta=total * 1e-6, msg=address)
            self.assertEqual((home.workspace / "vodb/DumpDB.tmp").stat().st_size, 0)


if __name__ == "__main__":
    unittest.main()
